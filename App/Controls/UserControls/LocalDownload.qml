import QtQuick
import Vellix

// A breathing mark while a book is copied to the device; hidden otherwise.
LocalDownloadCode {
    id: root
    implicitWidth: Theme.iconSize
    implicitHeight: Theme.iconSize

    VectorIcon {
        id: iconDraw
        objectName: "IconDraw"
        anchors.fill: parent
        path: IconPaths.AvailableOffline
    }

    SequentialAnimation {
        running: root.Breathing
        loops: Animation.Infinite
        onRunningChanged: if (!running) iconDraw.opacity = 1.0
        NumberAnimation { target: iconDraw; property: "opacity"; from: 1.0; to: 0.1; duration: 500 }
        NumberAnimation { target: iconDraw; property: "opacity"; from: 0.1; to: 1.0; duration: 500 }
    }
}
