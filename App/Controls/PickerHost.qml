pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Dialogs
import Vellix

// Opens the folder or file dialog that the picker service asks for and hands back the
// user's choice.
Item {
    id: host

    function openFor(kind: int) {
        if (kind !== PickerService.FolderRequest && kind !== PickerService.FileRequest)
            return
        // Without a desktop chooser, Qt's own dialog would be a small one without a path field.
        if (!PickerService.UseDesktopChooser) {
            ownDialog.pickFolder = kind === PickerService.FolderRequest
            ownDialog.nameFilters = ownDialog.pickFolder ? [] : PickerService.ExtensionPatterns
            ownDialog.folder = ownDialog.pickFolder ? PickerService.FolderStart : PickerService.FileStart
            ownDialog.open()
        } else if (kind === PickerService.FolderRequest) {
            folderDialog.open()
        } else {
            fileDialog.nameFilters = PickerService.NameFilters
            fileDialog.open()
        }
    }

    PickerDialog {
        id: ownDialog
        onPicked: (location) => PickerService.Complete(location)
    }
    Component.onCompleted: PickerService.Requested.connect(host.openFor)

    FolderDialog {
        id: folderDialog
        objectName: "FolderPicker"
        title: qsTrId("ManageContent_PickFolderTitle")
        currentFolder: PickerService.FolderStart
        onAccepted: PickerService.Complete(folderDialog.selectedFolder)
        onRejected: PickerService.Cancel()
    }

    FileDialog {
        id: fileDialog
        objectName: "FilePicker"
        title: qsTrId("ManageContent_PickFileTitle")
        fileMode: FileDialog.OpenFile
        currentFolder: PickerService.FileStart
        onAccepted: PickerService.Complete(fileDialog.selectedFile)
        onRejected: PickerService.Cancel()
    }
}
