import QtQuick
import Vellix

// The shell's downloads button icon: the arrow drops into the tray while downloads run.
DownloadsIconCode {
    id: root
    property color color: Theme.foreground
    implicitWidth: Theme.iconSize
    implicitHeight: Theme.iconSize
    clip: true

    onBeginCycle: downloadAnimation.start()

    VectorIcon {
        objectName: "Stroke"
        anchors.fill: parent
        path: "M4 17v3h16v-3"
        color: root.color
    }
    VectorIcon {
        id: arrow
        objectName: "Arrow"
        anchors.fill: parent
        path: "M12 3v12M7 10l5 5 5-5"
        color: root.color
        transform: Translate { id: arrowTransform; objectName: "ArrowTransform" }
    }

    SequentialAnimation {
        id: downloadAnimation
        objectName: "DownloadAnimation"
        NumberAnimation { target: arrowTransform; property: "y"; from: 0; to: root.height * 0.5; duration: 450; easing.type: Easing.InQuad }
        NumberAnimation { target: arrowTransform; property: "y"; from: -root.height * 0.6; to: 0; duration: 450; easing.type: Easing.OutQuad }
        onFinished: root.CycleFinished()
    }
}
