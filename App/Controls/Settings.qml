pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellix

// The settings page: general, tiles, shortcuts and about tabs.
SettingsPage {
    id: root
    objectName: "SettingsPage"

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }
    PageBackground {
        anchors.fill: parent
        source: root.Background ? root.Background.BackgroundImage : ""
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Label {
            id: settingsTitle
            objectName: "SettingsTitle"
            Layout.fillWidth: true
            Layout.leftMargin: Theme.margin * 2
            Layout.topMargin: Theme.margin
            font.pixelSize: Theme.fontTitle
            color: Theme.foreground
            elide: Text.ElideRight
            text: qsTrId("Settings_Title")
        }

        TabBar {
            id: settings
            objectName: "Settings"
            Layout.fillWidth: true
            Layout.leftMargin: Theme.margin
            Layout.rightMargin: Theme.margin
            Layout.topMargin: Theme.spacing
            background: Item {}

            Repeater {
                model: [
                    { name: "GeneralTab", label: qsTrId("Settings_GeneralTab") },
                    { name: "TilesTab", label: qsTrId("Settings_TilesTab") },
                    { name: "ShortcutsTab", label: qsTrId("Settings_ShortcutsTab") },
                    { name: "AboutTab", label: qsTrId("Settings_AboutTab") }
                ]
                delegate: TabButton {
                    id: tab
                    required property var modelData
                    required property int index
                    objectName: tab.modelData.name
                    width: implicitWidth
                    height: Theme.touchTarget
                    visible: tab.modelData.name !== "ShortcutsTab" || root.ShortcutsTabVisible
                    text: tab.modelData.label
                    font.pixelSize: Theme.fontMedium
                    Accessible.name: text
                    // Inactive tabs in the secondary text colour, not the faint default.
                    contentItem: Text {
                        text: tab.text
                        font: tab.font
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        color: tab.checked ? Theme.foreground : Theme.foregroundSecondary
                    }
                    background: Rectangle {
                        color: "transparent"
                        Rectangle {
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            height: 3
                            visible: tab.checked
                            color: Theme.accent
                        }
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.separator
        }

        StackLayout {
            id: pages
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: settings.currentIndex

            SettingsGeneralContent { vm: root.General }
            SettingsTileContent { vm: root.General }
            SettingsShortcutsContent {}
            SettingsAboutContent { vm: root.About }
        }
    }
}
