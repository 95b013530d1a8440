import QtQuick
import Vellix

// A frame animation over an image strip (frames side by side, each as wide as the control).
AnimatedImageCode {
    id: root
    Item {
        objectName: "ImageContainer"
        anchors.fill: parent
        clip: true
        Image {
            objectName: "ScrollingImg"
            x: root.Translation
            height: parent.height
            fillMode: Image.PreserveAspectFit
            source: root.Source
            asynchronous: true
            onStatusChanged: if (status === Image.Ready) root.AnimatedImage_ImageOpened()
        }
    }
}
