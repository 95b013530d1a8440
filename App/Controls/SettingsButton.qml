import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellix

// A button of the settings page at touch size.
Button {
    Layout.preferredHeight: Theme.touchTarget
    Layout.minimumWidth: 200
    Accessible.name: text
}
