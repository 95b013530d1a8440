pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt.labs.folderlistmodel
import Vellix

// The folder and file chooser where the desktop offers none: the window's size, a location
// field that takes a typed or pasted path, folders first (without a size), then the books.
Dialog {
    id: dialog
    objectName: "PickerDialog"
    property bool pickFolder: true
    property var nameFilters: []
    property url folder
    signal picked(url location)

    modal: true
    parent: Overlay.overlay
    x: Theme.spacingLarge
    y: Theme.spacingLarge
    width: parent ? parent.width - 2 * Theme.spacingLarge : 640
    height: parent ? parent.height - 2 * Theme.spacingLarge : 480
    padding: Theme.margin
    closePolicy: Popup.CloseOnEscape
    title: dialog.pickFolder ? qsTrId("ManageContent_PickFolderTitle") : qsTrId("ManageContent_PickFileTitle")
    onRejected: PickerService.Cancel()
    onOpened: location.text = PickerService.LocalPathOf(dialog.folder)

    function openFolder(url: url) {
        dialog.folder = url
        location.text = PickerService.LocalPathOf(url)
        list.currentIndex = -1
    }
    function choose(url: url) {
        dialog.picked(url)
        dialog.close()
    }
    function acceptTyped() {
        const url = PickerService.UrlOfPath(location.text)
        if (PickerService.IsFolder(url)) {
            if (dialog.pickFolder && PickerService.LocalPathOf(url) === PickerService.LocalPathOf(dialog.folder))
                dialog.choose(url)
            else
                dialog.openFolder(url)
        } else if (!dialog.pickFolder && PickerService.IsFile(url)) {
            dialog.choose(url)
        }
    }

    FolderListModel {
        id: entries
        folder: dialog.folder
        showDirsFirst: true
        showDotAndDotDot: false
        showHidden: false
        showFiles: !dialog.pickFolder
        nameFilters: dialog.nameFilters
        sortCaseSensitive: false
    }

    contentItem: ColumnLayout {
        spacing: Theme.spacing
        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spacing
            ToolButton {
                objectName: "PickerUp"
                Layout.preferredWidth: Theme.touchTarget
                Layout.preferredHeight: Theme.touchTarget
                enabled: entries.parentFolder.toString().length > 0
                Accessible.name: qsTrId("Picker_Back")
                ToolTip.visible: hovered
                ToolTip.delay: 500
                ToolTip.text: qsTrId("Picker_Back")
                onClicked: dialog.openFolder(entries.parentFolder)
                contentItem: VectorIcon { path: IconPaths.Back }
            }
            TextField {
                id: location
                objectName: "PickerLocation"
                Layout.fillWidth: true
                implicitHeight: Theme.touchTarget
                selectByMouse: true
                placeholderText: qsTrId("Picker_Path")
                Accessible.name: qsTrId("Picker_Path")
                onAccepted: dialog.acceptTyped()
            }
        }
        ListView {
            id: list
            objectName: "PickerEntries"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            focus: true
            model: entries
            currentIndex: -1
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            delegate: ItemDelegate {
                id: row
                required property int index
                required property string fileName
                required property url fileUrl
                required property bool fileIsDir
                required property var fileSize
                width: list.width
                height: Theme.touchTarget
                highlighted: ListView.isCurrentItem
                Accessible.name: row.fileName
                onClicked: list.currentIndex = row.index
                onDoubleClicked: row.fileIsDir ? dialog.openFolder(row.fileUrl) : dialog.choose(row.fileUrl)
                Keys.onReturnPressed: row.fileIsDir ? dialog.openFolder(row.fileUrl) : dialog.choose(row.fileUrl)
                contentItem: RowLayout {
                    spacing: Theme.margin
                    VectorIcon {
                        Layout.preferredWidth: 20
                        Layout.preferredHeight: 20
                        path: row.fileIsDir ? IconPaths.Folder : IconPaths.File
                        color: row.fileIsDir ? Theme.serviceLocal : Theme.foreground
                    }
                    Label {
                        Layout.fillWidth: true
                        elide: Text.ElideMiddle
                        textFormat: Text.PlainText
                        text: row.fileName
                    }
                    Label {
                        objectName: "PickerEntrySize"
                        visible: !row.fileIsDir
                        color: Theme.foregroundSecondary
                        textFormat: Text.PlainText
                        text: row.fileIsDir ? "" : PickerService.SizeText(row.fileSize)
                    }
                }
            }
            Label {
                anchors.centerIn: parent
                visible: entries.status === FolderListModel.Ready && entries.count === 0
                color: Theme.foregroundSecondary
                text: qsTrId("Picker_Empty")
            }
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "PickerAccept"
            text: dialog.pickFolder ? qsTrId("Picker_Accept") : qsTrId("Picker_Open")
            enabled: dialog.pickFolder || (list.currentIndex >= 0 && !entries.get(list.currentIndex, "fileIsDir"))
            // Chooses or opens a folder itself: the box must not close the dialog on its own.
            DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
            onClicked: {
                if (list.currentIndex >= 0) {
                    const url = entries.get(list.currentIndex, "fileUrl")
                    if (entries.get(list.currentIndex, "fileIsDir") && !dialog.pickFolder)
                        dialog.openFolder(url)
                    else
                        dialog.choose(url)
                } else if (dialog.pickFolder) {
                    dialog.choose(dialog.folder)
                }
            }
        }
        Button {
            objectName: "PickerCancel"
            text: qsTrId("Picker_Cancel")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            onClicked: dialog.reject()
        }
    }
}
