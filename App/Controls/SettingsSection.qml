import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellix

// A heading between groups of preferences.
Label {
    Layout.fillWidth: true
    Layout.topMargin: Theme.spacingLarge
    Layout.bottomMargin: Theme.spacingSmall
    font.pixelSize: Theme.fontMedium
    font.bold: true
    color: Theme.accentLight
    wrapMode: Text.WordWrap
    Accessible.role: Accessible.Heading
}
