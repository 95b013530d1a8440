import QtQuick
import QtQuick.Controls
import Vellix

// A button of the reading bars: its icon with a short label under it, as the library
// command bar has them. It never takes the keyboard focus: the bars hide, and a focused
// button would be clicked again by the next Space.
ToolButton {
    id: button
    // SVG path data from IconPaths.
    property string iconPath
    // The label under the icon; without room for it the text shows as a tooltip only.
    property bool showLabel: true
    focusPolicy: Qt.NoFocus
    implicitHeight: showLabel ? 56 : Theme.touchTarget
    // Wide enough for its one-line label, within reason.
    implicitWidth: showLabel ? Math.max(64, Math.min(128, label.implicitWidth + 16)) : Theme.touchTarget
    padding: 4
    font.pixelSize: Theme.fontSmall
    Accessible.name: text
    ToolTip.visible: hovered && ToolTip.text.length > 0
    ToolTip.delay: 600
    ToolTip.text: text
    // A switched-on mode wears the accent; the style's own checked look would clash with it.
    background: Rectangle {
        color: button.checked ? Theme.accent : (button.pressed ? Theme.surfacePressed : Theme.surfaceHover)
        visible: button.checked || button.hovered || button.pressed
    }
    contentItem: Item {
        VectorIcon {
            id: glyph
            objectName: "Icon"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            anchors.topMargin: button.showLabel ? 4 : (parent.height - height) / 2
            width: 22
            height: 22
            path: button.iconPath
            color: button.enabled ? Theme.foreground : Theme.foregroundDisabled
        }
        Label {
            id: label
            objectName: "Label"
            visible: button.showLabel
            anchors { left: parent.left; right: parent.right; top: glyph.bottom; topMargin: 4 }
            text: button.text
            textFormat: Text.PlainText
            font: button.font
            color: button.enabled ? Theme.foreground : Theme.foregroundDisabled
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
