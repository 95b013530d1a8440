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
    // The downloads entry draws the animated downloads icon instead, dropping while active.
    property bool downloadsIcon: false
    property bool downloadsActive: false
    signal activated()

    Layout.fillWidth: true
    Layout.preferredHeight: 48
    highlighted: checked
    onClicked: entry.activated()
    Accessible.name: entry.label
    // Beside the closed rail rather than over it, as wide as its text, and gone with the pointer.
    ToolTip {
        id: tip
        objectName: "MenuEntryToolTip"
        parent: entry
        x: entry.width + Theme.spacingSmall
        y: (entry.height - tip.height) / 2
        delay: 500
        timeout: 4000
        visible: entry.hovered && !entry.pressed && entry.width < 100 && entry.label.length > 0
        contentItem: Text {
            text: entry.label
            textFormat: Text.PlainText
            font.pixelSize: Theme.fontNormal
            color: Theme.foreground
        }
    }

    // Drawn here rather than by the style: a style's own delegate background (a light
    // button colour in some) would hide the white icons and labels of the dark pane.
    background: Rectangle {
        objectName: "MenuEntryBackground"
        color: entry.down ? Theme.surfacePressed
                          : entry.highlighted ? Theme.selection
                                              : entry.hovered || entry.visualFocus ? Theme.surfaceHover : "transparent"
    }

    contentItem: RowLayout {
        spacing: 16
        VectorIcon {
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            visible: !entry.downloadsIcon
            path: entry.iconPath
            color: entry.iconColor
        }
        DownloadsIcon {
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            visible: entry.downloadsIcon
            active: entry.downloadsActive
            color: entry.iconColor
        }
        Label {
            Layout.fillWidth: true
            elide: Text.ElideRight
            text: entry.label
            textFormat: Text.PlainText
            color: entry.enabled ? Theme.foreground : Theme.foregroundDisabled
        }
    }
}
