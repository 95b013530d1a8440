pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellix

// The library folders: add one from this computer or a cloud drive, remove one.
ContentManagementPageCode {
    id: root
    objectName: "ManageContent"

    Rectangle {
        id: backgroundGrid
        objectName: "BackgroundGrid"
        anchors.fill: parent
        color: Theme.background
        PageBackground {
            anchors.fill: parent
            source: root.Library ? root.Library.BackgroundImage : ""
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Theme.spacingLarge
        spacing: Theme.spacingLarge

        Label {
            id: headerText
            objectName: "HeaderText"
            Layout.fillWidth: true
            font.pixelSize: Theme.fontTitle
            color: Theme.foreground
            elide: Text.ElideRight
            text: qsTrId("ManageContent_Title")
        }

        Label {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            color: Theme.foregroundSecondary
            font.pixelSize: Theme.fontNormal
            text: qsTrId("ManageContent_Desc")
        }

        AddFolderButtons {
            id: addButtons
            Layout.fillWidth: true
            viewModel: root.ViewModel
            // A narrow window puts the cloud drives under the local folder.
            stacked: addButtons.width < addButtons.rowWidth
            centred: false
        }

        // A cloud drive is being asked for its folders.
        RowLayout {
            objectName: "CloudFolderLoading"
            Layout.fillWidth: true
            spacing: Theme.margin
            visible: root.Library ? root.Library.IsCloudFolderLoading : false
            BusyIndicator {
                Layout.preferredWidth: Theme.touchTarget
                Layout.preferredHeight: Theme.touchTarget
                running: parent.visible
            }
            Label {
                objectName: "ContactingCloudLoadingText"
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                color: Theme.foreground
                text: root.Library ? root.Library.ContactingCloudLoadingText : ""
            }
        }

        RowLayout {
            objectName: "RefreshProgress"
            Layout.fillWidth: true
            spacing: Theme.margin
            visible: root.ViewModel ? root.ViewModel.IsWorking : false
            BusyIndicator {
                Layout.preferredWidth: Theme.touchTarget
                Layout.preferredHeight: Theme.touchTarget
                running: parent.visible
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    Layout.fillWidth: true
                    color: Theme.foreground
                    text: root.Library && root.Library.LoadingTextTitle.length > 0 ? root.Library.LoadingTextTitle
                                                                                 : qsTrId("ManageContent_Working")
                }
                Label {
                    Layout.fillWidth: true
                    color: Theme.foregroundSecondary
                    visible: text.length > 0
                    text: root.Library ? root.Library.LoadingTextSubtitle : ""
                }
            }
        }

        ListView {
            id: itemsGridView
            objectName: "ItemsGridView"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: Theme.spacing
            model: root.Library ? root.Library.Folders : null
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            delegate: Rectangle {
                id: row
                required property FolderViewModel item
                required property int index
                objectName: "FolderRow_" + row.index
                width: itemsGridView.width
                height: 64
                radius: 2
                color: Theme.surface
                Accessible.role: Accessible.ListItem
                Accessible.name: row.item ? row.item.Title : ""

                readonly property var icons: ({
                    "Local": IconPaths.LocalFolder, "OneDrive": IconPaths.OneDriveFolder,
                    "Dropbox": IconPaths.DropboxFolder, "GoogleDrive": IconPaths.GoogleDriveFolder,
                    "Error": IconPaths.ErrorFolder
                })
                readonly property var colors: ({
                    "Local": Theme.serviceLocal, "OneDrive": Theme.serviceOneDrive,
                    "Dropbox": Theme.serviceDropbox, "GoogleDrive": Theme.serviceGoogleDrive,
                    "Error": Theme.error
                })

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: Theme.margin
                    anchors.rightMargin: Theme.spacing
                    spacing: Theme.margin
                    VectorIcon {
                        Layout.preferredWidth: 28
                        Layout.preferredHeight: 28
                        path: row.item ? (row.icons[row.item.FolderIcon] || IconPaths.Folder) : IconPaths.Folder
                        color: row.item ? (row.colors[row.item.FolderIcon] || Theme.foreground) : Theme.foreground
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            Layout.fillWidth: true
                            elide: Text.ElideRight
                            font.pixelSize: Theme.fontMedium
                            color: row.item && row.item.Available ? Theme.foreground : Theme.error
                            textFormat: Text.PlainText
                            text: row.item ? row.item.Title : ""
                        }
                        Label {
                            Layout.fillWidth: true
                            elide: Text.ElideMiddle
                            font.pixelSize: Theme.fontSmall
                            color: Theme.foregroundSecondary
                            textFormat: Text.PlainText
                            text: row.item ? row.item.FolderPath : ""
                        }
                    }
                    Label {
                        objectName: "BooksCount"
                        font.pixelSize: Theme.fontNormal
                        color: Theme.foregroundSecondary
                        text: row.item ? row.item.BooksCount : ""
                    }
                    ToolButton {
                        objectName: "RemoveFolderButton"
                        Layout.preferredWidth: Theme.touchTarget
                        Layout.preferredHeight: Theme.touchTarget
                        enabled: root.ViewModel ? !root.ViewModel.IsBusy : false
                        Accessible.name: qsTrId("ManageContent_RemoveFolder")
                        ToolTip.visible: hovered
                        ToolTip.delay: 500
                        ToolTip.text: qsTrId("ManageContent_RemoveFolder")
                        onClicked: root.ViewModel.RemoveFolder_Click(row.item)
                        contentItem: VectorIcon {
                            path: IconPaths.DeleteFolder
                            color: Theme.foreground
                        }
                    }
                }
            }

            Label {
                objectName: "NoFoldersText"
                anchors.centerIn: parent
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                visible: itemsGridView.count === 0 && !(root.ViewModel && root.ViewModel.IsWorking)
                color: Theme.foregroundSecondary
                text: qsTrId("ManageContent_NoFolders")
            }
        }
    }
}
