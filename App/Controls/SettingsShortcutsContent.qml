pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellix

// The keyboard shortcuts of the reading view.
SettingsScroller {
    id: root
    objectName: "SettingsShortcutsContent"

    SettingsSection { text: qsTrId("Settings_ShortcutsHeader") }

    Repeater {
        model: [
            { keys: "\u2192  /  Space  /  \u2193", action: qsTrId("Settings_ShortcutNextPage") },
            { keys: "\u2190  /  \u2191", action: qsTrId("Settings_ShortcutPreviousPage") },
            { keys: "Page Down  /  Page Up", action: qsTrId("Settings_ShortcutNextPreviousScreen") },
            { keys: "Ctrl + Page Down  /  Page Up", action: qsTrId("Settings_ShortcutNextPreviousBook") },
            { keys: "Home  /  End", action: qsTrId("Settings_ShortcutFirstLastPage") },
            { keys: "F", action: qsTrId("Settings_ShortcutCycleFitMode") },
            { keys: "Ctrl + F", action: qsTrId("Settings_ShortcutFullScreen") },
            { keys: "P", action: qsTrId("Settings_ShortcutCyclePageMode") },
            { keys: "M", action: qsTrId("Settings_ShortcutToggleManga") },
            { keys: "N", action: qsTrId("Settings_ShortcutCycleNightMode") },
            { keys: "Esc", action: qsTrId("Settings_ShortcutShowControls") },
            { keys: "Backspace", action: qsTrId("Settings_ShortcutBack") }
        ]
        delegate: RowLayout {
            id: shortcut
            required property var modelData
            Layout.fillWidth: true
            Layout.leftMargin: Theme.spacing
            Layout.minimumHeight: Theme.compactTarget
            spacing: Theme.margin
            Label {
                Layout.preferredWidth: Math.min(240, root.availableWidth * 0.4)
                font.pixelSize: Theme.fontNormal
                font.bold: true
                color: Theme.foreground
                wrapMode: Text.WordWrap
                text: shortcut.modelData.keys
            }
            Label {
                Layout.fillWidth: true
                font.pixelSize: Theme.fontNormal
                color: Theme.foregroundSecondary
                wrapMode: Text.WordWrap
                text: shortcut.modelData.action
            }
        }
    }
}
