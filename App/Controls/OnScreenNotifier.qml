pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Vellix

// The translucent banner of short confirmations.
Rectangle {
    id: notifier
    required property OnScreenNotifierCode code
    objectName: "Notifier"
    radius: 4
    color: "#202020"
    opacity: code ? code.NotifierOpacity : 0
    visible: opacity > 0
    implicitWidth: notifierText.implicitWidth + 32
    implicitHeight: notifierText.implicitHeight + 16

    Label {
        id: notifierText
        objectName: "NotifierText"
        anchors.centerIn: parent
        color: "white"
        font.pixelSize: 15
        text: notifier.code ? notifier.code.Text : ""
    }
}
