pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellix

// The general tab: reading, library and synchronisation preferences, and the stored
// sign-ins of the cloud drives.
SettingsScroller {
    id: root
    required property SettingsViewModel vm
    objectName: "SettingsGeneralContent"

    SettingsSection { text: qsTrId("Settings_ReadingHeader") }

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: Theme.spacing
        Layout.rightMargin: Theme.spacing
        Layout.minimumHeight: Theme.touchTarget
        spacing: Theme.margin
        Label {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            wrapMode: Text.WordWrap
            color: Theme.foreground
            font.pixelSize: Theme.fontNormal
            text: qsTrId("Settings_PageBackgroundColor")
        }
        ComboBox {
            id: backgroundColorComboBox
            objectName: "BackgroundColorComboBox"
            Layout.preferredHeight: Theme.touchTarget
            Layout.preferredWidth: 180
            model: [qsTrId("Settings_PageBackgroundColorWhite"), qsTrId("Settings_PageBackgroundColorBlack")]
            currentIndex: root.vm.BackgroundColorIndex
            displayText: currentIndex < 0 ? "" : currentText
            onActivated: (index) => root.vm.BackgroundColorIndex = index
            Accessible.name: qsTrId("Settings_PageBackgroundColor")
        }
    }

    SettingsSwitch {
        objectName: "MangaModeSwitch"
        label: qsTrId("Settings_MangaModeByDefault")
        description: qsTrId("Settings_MangaModeByDefaultDesc")
        value: root.vm.MangaModeByDefault
        onTurned: (checked) => root.vm.MangaModeByDefault = checked
    }
    SettingsSwitch {
        objectName: "SmartModeSwitch"
        label: qsTrId("Settings_SmartMode")
        value: root.vm.SmartMode
        onTurned: (checked) => root.vm.SmartMode = checked
    }
    Label {
        objectName: "SmartModeExplanation"
        Layout.fillWidth: true
        Layout.leftMargin: Theme.spacing
        Layout.rightMargin: Theme.spacing
        wrapMode: Text.WordWrap
        font.pixelSize: Theme.fontSmall
        color: Theme.foregroundSecondary
        text: qsTrId("Read_SmartModeExplanationDesc")
        Layout.bottomMargin: Theme.spacing
        visible: opacity > 0
        opacity: root.vm.SmartModeExplanationVisible ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 250 } }
    }
    SettingsSwitch {
        objectName: "AutoCropSwitch"
        label: qsTrId("Settings_AutoCrop")
        description: qsTrId("Settings_AutoCropDesc")
        value: root.vm.AutoCropPages
        onTurned: (checked) => root.vm.AutoCropPages = checked
    }
    SettingsSwitch {
        objectName: "VerticalPagingSwitch"
        label: qsTrId("Settings_VerticalPaging")
        value: root.vm.IsVerticalPaging
        onTurned: (checked) => root.vm.IsVerticalPaging = checked
    }
    SettingsSwitch {
        objectName: "KeepScreenActiveSwitch"
        label: qsTrId("Settings_KeepScreenActive")
        value: root.vm.KeepScreenActiveWhileReading
        onTurned: (checked) => root.vm.KeepScreenActiveWhileReading = checked
    }

    SettingsSection { text: qsTrId("Settings_LibraryHeader") }

    SettingsSwitch {
        objectName: "HideCircularProgressBarSwitch"
        label: qsTrId("Settings_HideCircularProgressBar")
        value: root.vm.HideCircularProgressBar
        onTurned: (checked) => root.vm.HideCircularProgressBar = checked
    }
    SettingsSwitch {
        objectName: "SortFoldersFirstSwitch"
        label: qsTrId("Settings_SortFoldersFirst")
        value: root.vm.SortFoldersFirst
        onTurned: (checked) => root.vm.SortFoldersFirst = checked
    }
    SettingsSwitch {
        objectName: "SmartRenameSwitch"
        label: qsTrId("Settings_SmartRename")
        value: root.vm.SmartRenameBooks
        onTurned: (checked) => root.vm.SmartRenameBooks = checked
    }
    Label {
        objectName: "SmartRenameExplanation"
        Layout.fillWidth: true
        Layout.leftMargin: Theme.spacing
        Layout.rightMargin: Theme.spacing
        wrapMode: Text.WordWrap
        font.pixelSize: Theme.fontSmall
        color: Theme.foregroundSecondary
        text: qsTrId("Read_SmartRenameExplanationDesc")
        Layout.bottomMargin: Theme.spacing
        visible: opacity > 0
        opacity: root.vm.SmartRenameExplanationVisible ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 250 } }
    }
    SettingsSwitch {
        objectName: "AutoRefreshSwitch"
        label: qsTrId("Settings_AutoRefresh")
        value: root.vm.AutoRefreshLibrary
        onTurned: (checked) => root.vm.AutoRefreshLibrary = checked
    }
    SettingsSwitch {
        objectName: "ShowHiddenElementsSwitch"
        label: qsTrId("Settings_ShowHiddenElements")
        description: qsTrId("Settings_ShowHiddenElts")
        value: root.vm.ShowHiddenElements
        onTurned: (checked) => root.vm.ShowHiddenElements = checked
    }

    SettingsSection { text: qsTrId("Settings_SyncHeader") }

    SettingsSwitch {
        objectName: "SyncAllDevicesSwitch"
        label: qsTrId("Settings_SyncAllDevices")
        description: qsTrId("Settings_SyncAllDevicesDesc")
        value: root.vm.SyncEnabled
        onTurned: (checked) => root.vm.SyncEnabled = checked
    }

    SettingsSection { text: qsTrId("Settings_CloudHeader") }

    Repeater {
        model: [
            { name: "ClearOneDriveBtn", service: "OneDrive", icon: IconPaths.OneDriveFolder, tint: Theme.serviceOneDrive },
            { name: "ClearDropboxBtn", service: "Dropbox", icon: IconPaths.DropboxFolder, tint: Theme.serviceDropbox },
            { name: "ClearGoogleDriveBtn", service: "Google Drive", icon: IconPaths.GoogleDriveFolder,
              tint: Theme.serviceGoogleDrive }
        ]
        delegate: RowLayout {
            id: cloudRow
            required property var modelData
            readonly property bool loggedIn: cloudRow.modelData.name === "ClearOneDriveBtn" ? root.vm.OneDriveLoggedIn
                                           : cloudRow.modelData.name === "ClearDropboxBtn" ? root.vm.DropboxLoggedIn
                                           : root.vm.GoogleDriveLoggedIn
            Layout.fillWidth: true
            Layout.leftMargin: Theme.spacing
            Layout.rightMargin: Theme.spacing
            spacing: Theme.margin
            VectorIcon {
                Layout.alignment: Qt.AlignVCenter
                path: cloudRow.modelData.icon
                color: cloudRow.modelData.tint
                opacity: cloudRow.loggedIn ? 1 : 0.5
            }
            Label {
                Layout.fillWidth: true
                color: Theme.foreground
                font.pixelSize: Theme.fontNormal
                elide: Text.ElideRight
                text: cloudRow.modelData.service
            }
            SettingsButton {
                objectName: cloudRow.modelData.name
                enabled: cloudRow.loggedIn
                text: cloudRow.loggedIn ? qsTrId("Settings_ClearDropboxButton") : qsTrId("Settings_AlreadyClearDropboxButton")
                Accessible.name: cloudRow.modelData.service + ": " + text
                onClicked: {
                    if (cloudRow.modelData.name === "ClearOneDriveBtn")
                        root.vm.ClearOneDriveCredentials_Click()
                    else if (cloudRow.modelData.name === "ClearDropboxBtn")
                        root.vm.ClearDropboxCredentials_Click()
                    else
                        root.vm.ClearGoogleDriveCredentials_Click()
                }
            }
        }
    }

    Item { Layout.preferredHeight: Theme.spacingLarge }
}
