pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellix

// One preference of the settings page: its label, a line of explanation, and the switch.
// The switch shows `value`; turning it reports the new state through `turned`.
ItemDelegate {
    id: row
    property string label
    property string description
    property bool value
    signal turned(bool checked)

    Layout.fillWidth: true
    implicitHeight: Math.max(Theme.touchTarget, content.implicitHeight + Theme.spacing * 2)
    padding: 0
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.CheckBox
    Accessible.name: row.label
    Accessible.checkable: true
    Accessible.checked: row.value
    background: Rectangle {
        color: row.hovered ? Theme.surface : "transparent"
        radius: 2
    }
    onClicked: row.turned(!row.value)
    Keys.onSpacePressed: row.turned(!row.value)

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: Theme.spacing
        anchors.rightMargin: Theme.spacing
        spacing: Theme.margin

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 2
            Label {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                font.pixelSize: Theme.fontNormal
                color: row.enabled ? Theme.foreground : Theme.foregroundDisabled
                text: row.label
            }
            Label {
                Layout.fillWidth: true
                visible: text.length > 0
                wrapMode: Text.WordWrap
                font.pixelSize: Theme.fontSmall
                color: Theme.foregroundSecondary
                text: row.description
            }
        }
        Switch {
            id: toggle
            Layout.alignment: Qt.AlignVCenter
            focusPolicy: Qt.NoFocus
            checked: row.value
            // The switch follows the setting, never its own state.
            onToggled: {
                const wanted = checked
                checked = Qt.binding(() => row.value)
                row.turned(wanted)
            }
            Accessible.ignored: true
        }
    }
}
