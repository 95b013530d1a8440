pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellix

// The tiles tab: the live tile and its background, with a preview.
SettingsScroller {
    id: root
    required property SettingsViewModel vm
    objectName: "SettingsTileContent"

    SettingsSection { text: qsTrId("Settings_TilesHeader") }

    Rectangle {
        id: desktopPreview
        objectName: "DesktopPreview"
        Layout.preferredWidth: 150
        Layout.preferredHeight: 150
        Layout.leftMargin: Theme.spacing
        color: Theme.paneBackground
        border.color: Theme.separator
        Rectangle {
            id: desktopVellixBackground
            objectName: "DesktopVellixBackground"
            anchors.fill: parent
            anchors.margins: 1
            color: root.vm.LiveTilesAllowed && !root.vm.TransparentTileBackground ? Theme.accent : "transparent"
            Label {
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                anchors.margins: Theme.spacing
                color: Theme.foreground
                font.pixelSize: Theme.fontNormal
                text: qsTrId("AppName")
            }
        }
    }

    Label {
        objectName: "MustEnableLiveTile"
        Layout.fillWidth: true
        visible: !root.vm.LiveTilesAllowed
        wrapMode: Text.WordWrap
        color: Theme.error
        text: qsTrId("Settings_MustEnableLiveTile")
    }

    SettingsSwitch {
        objectName: "LiveTileSwitch"
        enabled: root.vm.LiveTilesAllowed
        opacity: enabled ? 1 : 0.4
        label: qsTrId("Settings_LiveTile")
        description: qsTrId("Settings_LiveTileDesc")
        value: root.vm.LiveTileEnabled
        onTurned: (checked) => root.vm.LiveTileEnabled = checked
    }
    SettingsSwitch {
        objectName: "TileBackgroundSwitch"
        enabled: root.vm.LiveTilesAllowed
        opacity: enabled ? 1 : 0.4
        label: qsTrId("Settings_TransparentTile")
        description: qsTrId("Settings_TransparentTileDesc")
        value: root.vm.TransparentTileBackground
        onTurned: (checked) => root.vm.TransparentTileBackground = checked
    }
}
