import QtQuick
import QtQuick.Controls
import Vellix

// The download mark of a remote book (the states are decided by CloudDownloadCode).
CloudDownloadCode {
    id: root
    implicitWidth: 30
    implicitHeight: 22

    VectorIcon {
        id: cloudDraw
        objectName: "CloudDraw"
        anchors.centerIn: parent
        width: root.CloudWidth > 0 && root.CloudHeight > 0 ? root.CloudWidth : Math.min(root.width, root.height * 1.35)
        height: root.CloudWidth > 0 && root.CloudHeight > 0 ? root.CloudHeight : width
        visible: root.CloudVisible
        path: IconPaths.OnlineOnly
        color: root.CloudStrokeIsError ? Theme.downloadError : Theme.foreground
        strokeWidth: root.CloudStrokeThickness > 0 ? root.CloudStrokeThickness : 2
        fillColor: root.CloudFill.a > 0 ? root.CloudFill : "transparent"
        opacity: 1.0
    }

    SequentialAnimation {
        running: root.Breathing && cloudDraw.visible
        loops: Animation.Infinite
        onRunningChanged: if (!running) cloudDraw.opacity = 1.0
        NumberAnimation { target: cloudDraw; property: "opacity"; from: 1.0; to: 0.1; duration: 500 }
        NumberAnimation { target: cloudDraw; property: "opacity"; from: 0.1; to: 1.0; duration: 500 }
    }

    Label {
        objectName: "ProgressText"
        anchors.centerIn: parent
        visible: root.ProgressTextVisible
        text: root.ProgressTextValue
        color: root.CloudStrokeIsError ? Theme.downloadError : Theme.foreground
        font.pixelSize: root.ProgressFontSize > 0 ? root.ProgressFontSize : Theme.fontSmall
        font.bold: true
    }

    VectorIcon {
        objectName: "ProgressError"
        anchors.centerIn: parent
        visible: root.ProgressErrorVisible
        width: root.ErrorFontSize > 0 ? root.ErrorFontSize : root.height * 0.8
        height: width
        path: IconPaths.Get("Alert")
        color: Theme.downloadError
    }
}
