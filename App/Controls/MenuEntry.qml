pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellix

// One entry of the navigation pane: an icon, and its label while the pane is open.
ItemDelegate {
    id: entry
    property string iconPath
    property color iconColor: Theme.foreground
    property string label
    signal activated()

    Layout.fillWidth: true
    Layout.preferredHeight: 48
    highlighted: checked
    onClicked: entry.activated()
    Accessible.name: entry.label
    ToolTip.visible: hovered && entry.width < 100 && entry.label.length > 0
    ToolTip.text: entry.label

    contentItem: RowLayout {
        spacing: 16
        VectorIcon {
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            path: entry.iconPath
            color: entry.iconColor
        }
        Label {
            Layout.fillWidth: true
            elide: Text.ElideRight
            text: entry.label
        }
    }
}
