import QtQuick
import QtQuick.Controls
import Vellix

// An app-bar button: a vector icon and its label, the label hidden when the bar is narrow.
CustomAppBarButtonCode {
    id: root
    objectName: "CustomAppBarButtonName"
    property bool wide: width >= 100
    implicitWidth: button.implicitWidth
    implicitHeight: Math.max(Theme.touchTarget, button.implicitHeight)
    state: wide ? "wideView" : "narrowView"
    states: [
        State { name: "wideView"; PropertyChanges { target: buttonLabel; visible: true } },
        State { name: "narrowView"; PropertyChanges { target: buttonLabel; visible: false } }
    ]

    ToolButton {
        id: button
        objectName: "Button"
        anchors.fill: parent
        Accessible.name: root.Label
        ToolTip.visible: hovered && !buttonLabel.visible && root.Label.length > 0
        ToolTip.text: root.Label
        onClicked: root.clicked()
        contentItem: Row {
            spacing: Theme.spacing
            VectorIcon {
                anchors.verticalCenter: parent.verticalCenter
                path: root.Icon
                color: button.enabled ? Theme.foreground : Theme.foregroundDisabled
            }
            Label {
                id: buttonLabel
                objectName: "ButtonLabel"
                anchors.verticalCenter: parent.verticalCenter
                text: root.Label
                color: button.enabled ? Theme.foreground : Theme.foregroundDisabled
            }
        }
    }
}
