import QtQuick
import QtQuick.Controls
import Vellix

// A labelled button of the reading bars, at touch size.
ToolButton {
    id: button
    implicitHeight: Theme.touchTarget
    implicitWidth: Math.max(Theme.touchTarget, contentItem.implicitWidth + 2 * Theme.spacingLarge)
    font.pixelSize: Theme.fontNormal
    Accessible.name: text
    ToolTip.visible: hovered && ToolTip.text.length > 0
    ToolTip.delay: 600
    // A switched-on mode wears the accent; the style's own checked look would clash with it.
    background: Rectangle {
        color: button.checked ? Theme.accent : (button.pressed ? Theme.surfacePressed : Theme.surfaceHover)
        visible: button.checked || button.hovered || button.pressed || button.visualFocus
    }
    contentItem: Label {
        text: button.text
        font: button.font
        color: button.enabled ? Theme.foreground : Theme.foregroundDisabled
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
