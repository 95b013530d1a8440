import QtQuick
import QtQuick.Controls
import Vellix

// The reading page's progress ring with its percentage; it fades as ProgressGaugeCode asks.
ProgressGaugeCode {
    id: root
    implicitWidth: 64
    implicitHeight: 64

    onFadeRequested: {
        fade.stop()
        fadeDelay.duration = root.FadeDelayMs
        fadeAnimation.from = root.FadeFrom
        fadeAnimation.to = root.FadeTo
        fadeAnimation.duration = root.FadeDurationMs
        fade.start()
    }

    SequentialAnimation {
        id: fade
        PauseAnimation { id: fadeDelay }
        NumberAnimation { id: fadeAnimation; target: root; property: "WrapperOpacity" }
    }

    Item {
        id: progressWrapper
        objectName: "ProgressWrapper"
        anchors.fill: parent
        opacity: root.WrapperOpacity

        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: Theme.overlay
        }
        PartialCircle {
            id: gauge
            objectName: "Gauge"
            anchors.centerIn: parent
            radius: Math.min(root.width, root.height) / 2 - 6
            width: radius * 2
            height: radius * 2
            strokeThickness: 4
            strokeColor: Theme.accent
            percentage: root.Percentage
            Behavior on percentage { NumberAnimation { duration: 200 } }
        }
        Label {
            anchors.centerIn: parent
            text: Math.round(root.Percentage) + " %"
            color: Theme.foreground
            font.pixelSize: Theme.fontSmall
        }
    }
}
