pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One entry of the navigation pane: an icon, and its label while the pane is open.
ItemDelegate {
    id: entry
    property string glyph
    property string label
    signal activated()

    Layout.fillWidth: true
    Layout.preferredHeight: 48
    highlighted: checked
    onClicked: entry.activated()

    contentItem: RowLayout {
        spacing: 16
        Label {
            Layout.preferredWidth: 16
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 18
            text: entry.glyph
        }
        Label {
            Layout.fillWidth: true
            elide: Text.ElideRight
            text: entry.label
        }
    }
}
