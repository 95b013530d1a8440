pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellix

// The four ways to add a library folder: this computer, OneDrive, Dropbox, Google Drive.
// In a row, or stacked and centred (the first one alone above the cloud drives).
Item {
    id: root
    objectName: "AddButtons"
    required property ManageContentViewModel viewModel
    property bool stacked: false
    // Stacked buttons centred (the empty library) or along the left edge (the content page).
    property bool centred: true
    // The width the four buttons take in one row.
    readonly property real rowWidth: localButton.implicitWidth + Theme.spacing + clouds.implicitWidth
    implicitWidth: root.stacked ? Math.max(localButton.implicitWidth, clouds.implicitWidth)
                                : localButton.implicitWidth + Theme.spacing + clouds.implicitWidth
    implicitHeight: root.stacked ? localButton.implicitHeight + Theme.spacing + clouds.implicitHeight
                                 : Math.max(localButton.implicitHeight, clouds.implicitHeight)

    component SourceButton: Button {
        id: sourceButton
        property color mark: Theme.foreground
        property string iconPath: IconPaths.Folder
        property bool primary: false
        implicitHeight: Theme.touchTarget
        leftPadding: Theme.margin
        rightPadding: Theme.margin + 4
        enabled: root.viewModel ? !root.viewModel.IsBusy : false
        highlighted: sourceButton.primary
        Accessible.name: sourceButton.text
        font.pixelSize: Theme.fontNormal
        contentItem: RowLayout {
            spacing: Theme.spacing
            VectorIcon {
                objectName: "SourceIcon"
                Layout.preferredWidth: 18
                Layout.preferredHeight: 18
                path: sourceButton.iconPath
                color: sourceButton.mark
                opacity: sourceButton.enabled ? 1 : 0.4
            }
            Label {
                text: sourceButton.text
                font: sourceButton.font
                color: sourceButton.enabled ? Theme.foreground : Theme.foregroundDisabled
            }
        }
    }

    SourceButton {
        id: localButton
        objectName: "AddLocalFolderButton"
        iconPath: IconPaths.LocalFolder
        x: root.stacked && root.centred ? (root.width - width) / 2 : 0
        primary: true
        mark: Theme.serviceLocal
        text: qsTrId("ManageContent_AddLocalFolder")
        onClicked: root.viewModel.AddLocalFolderBtn_Click()
    }
    Row {
        id: clouds
        spacing: Theme.spacing
        x: !root.stacked ? localButton.width + Theme.spacing : root.centred ? (root.width - width) / 2 : 0
        y: root.stacked ? localButton.height + Theme.spacing : 0
        SourceButton {
            objectName: "AddOneDriveFolderButton"
            iconPath: IconPaths.OneDriveFolder
            mark: Theme.serviceOneDrive
            text: qsTrId("ManageContent_AddOneDriveFolder")
            onClicked: root.viewModel.AddOnedriveFolderBtn_Click()
        }
        SourceButton {
            objectName: "AddDropboxFolderButton"
            iconPath: IconPaths.DropboxFolder
            mark: Theme.serviceDropbox
            text: qsTrId("ManageContent_AddDropboxFolder")
            onClicked: root.viewModel.AddDropboxFolderBtn_Click()
        }
        SourceButton {
            objectName: "AddGoogleDriveFolderButton"
            iconPath: IconPaths.GoogleDriveFolder
            mark: Theme.serviceGoogleDrive
            text: qsTrId("ManageContent_AddGoogleDriveFolder")
            onClicked: root.viewModel.AddGoogleDriveFolderBtn_Click()
        }
    }
}
