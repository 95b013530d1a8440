pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellix

// The remote folder picker: a full-window layer over the current page that browses one
// cloud drive's folders. Everything it does goes through its view model.
FocusScope {
    id: picker
    objectName: "PickerPopup"
    required property RemoteFolderPickerViewModel viewModel
    anchors.fill: parent
    focus: true
    z: 1000
    // The drive's mark, as on the content page's buttons and folder rows.
    readonly property color driveColor: picker.viewModel.FolderType === 1 ? Theme.serviceOneDrive
                                      : picker.viewModel.FolderType === 2 ? Theme.serviceDropbox
                                      : picker.viewModel.FolderType === 3 ? Theme.serviceGoogleDrive
                                      : picker.viewModel.Color
    // Narrow windows: the panel takes the whole window, without the frame around it.
    readonly property bool narrow: picker.width < 640

    Keys.onEscapePressed: picker.viewModel.CanGoBack ? picker.viewModel.GoBack() : picker.viewModel.Cancel()
    Keys.onBackPressed: picker.viewModel.CanGoBack ? picker.viewModel.GoBack() : picker.viewModel.Cancel()

    Rectangle {
        id: overlay
        objectName: "Overlay"
        anchors.fill: parent
        color: Theme.overlay
        // Clicks outside the panel stay here.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onClicked: (mouse) => {
                if (mouse.button === Qt.BackButton)
                    picker.viewModel.CanGoBack ? picker.viewModel.GoBack() : picker.viewModel.Cancel()
            }
        }
    }

    Rectangle {
        id: content
        objectName: "PopupContent"
        anchors.centerIn: parent
        width: picker.narrow ? parent.width : Math.min(parent.width - 2 * Theme.margin, 720)
        height: picker.narrow ? parent.height : Math.min(parent.height - 2 * Theme.margin, 640)
        color: Theme.paneBackground
        border.color: picker.narrow ? "transparent" : Theme.separator

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: Theme.margin
            spacing: Theme.spacing

            RowLayout {
                Layout.fillWidth: true
                spacing: Theme.spacing
                Button {
                    objectName: "BackButton"
                    Layout.preferredWidth: Theme.touchTarget
                    Layout.preferredHeight: Theme.touchTarget
                    enabled: picker.viewModel.CanGoBack
                    Accessible.name: qsTrId("Picker_Back")
                    ToolTip.visible: hovered
                    ToolTip.text: qsTrId("Picker_Back")
                    onClicked: picker.viewModel.GoBack()
                    contentItem: VectorIcon {
                        path: IconPaths.Back
                        color: parent.enabled ? Theme.foreground : Theme.foregroundDisabled
                        width: 16
                        height: 16
                    }
                }
                Rectangle {
                    Layout.preferredWidth: 6
                    Layout.preferredHeight: Theme.touchTarget - 8
                    color: picker.driveColor
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    Label {
                        objectName: "HeaderText"
                        Layout.fillWidth: true
                        text: picker.viewModel.CurrentFolderName
                        color: Theme.foreground
                        font.pixelSize: Theme.fontLarge
                        elide: Text.ElideRight
                    }
                    Label {
                        objectName: "Breadcrumb"
                        Layout.fillWidth: true
                        visible: picker.viewModel.BreadcrumbText.length > 0
                        text: picker.viewModel.BreadcrumbText
                        color: Theme.foregroundSecondary
                        font.pixelSize: Theme.fontSmall
                        elide: Text.ElideLeft
                    }
                }
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                ListView {
                    id: list
                    objectName: "ItemsGridView"
                    anchors.fill: parent
                    clip: true
                    focus: true
                    model: picker.viewModel.Items
                    keyNavigationEnabled: true
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}
                    Keys.onReturnPressed: {
                        const entry = picker.viewModel.Items.At(list.currentIndex)
                        if (entry)
                            picker.viewModel.OpenEntry(entry)
                    }
                    delegate: ItemDelegate {
                        id: row
                        required property PickerEntryViewModel item
                        required property int index
                        // The row outlives its entry for a moment when the list is replaced.
                        readonly property string entryName: row.item ? row.item.Name : ""
                        readonly property bool entryIsFolder: row.item ? row.item.IsFolder : false
                        readonly property string entryDetail: !row.item ? ""
                            : row.item.IsFolder ? row.item.FileType : row.item.FileType + " \u00b7 " + row.item.Date
                        objectName: "PickerEntry_" + row.entryName
                        width: ListView.view.width
                        height: 56
                        // Files are shown for orientation; only folders open.
                        hoverEnabled: row.entryIsFolder
                        Accessible.name: row.entryName
                        onClicked: {
                            list.currentIndex = row.index
                            picker.viewModel.OpenEntry(row.item)
                        }
                        background: Rectangle {
                            color: row.pressed && row.entryIsFolder ? Theme.surfacePressed
                                 : row.entryIsFolder && (row.hovered || row.ListView.isCurrentItem && list.activeFocus) ? Theme.surfaceHover
                                 : "transparent"
                        }
                        contentItem: RowLayout {
                            spacing: Theme.spacingLarge
                            VectorIcon {
                                Layout.preferredWidth: Theme.iconSize
                                Layout.preferredHeight: Theme.iconSize
                                path: row.entryIsFolder ? IconPaths.Folder : IconPaths.File
                                color: row.entryIsFolder ? picker.driveColor : Theme.foregroundSecondary
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 0
                                Label {
                                    Layout.fillWidth: true
                                    text: row.entryName
                                    elide: Text.ElideRight
                                    color: row.entryIsFolder ? Theme.foreground : Theme.foregroundSecondary
                                }
                                Label {
                                    Layout.fillWidth: true
                                    text: row.entryDetail
                                    color: Theme.foregroundSecondary
                                    font.pixelSize: Theme.fontSmall
                                    elide: Text.ElideRight
                                }
                            }
                        }
                    }
                }

                BusyIndicator {
                    objectName: "LoadingIndicator"
                    anchors.centerIn: parent
                    running: picker.viewModel.IsLoading
                    visible: running
                }

                Label {
                    anchors.centerIn: parent
                    visible: !picker.viewModel.IsLoading && !picker.viewModel.HasError && list.count === 0
                    text: qsTrId("Picker_Empty")
                    color: Theme.foregroundSecondary
                }

                ColumnLayout {
                    objectName: "ErrorPanel"
                    anchors.centerIn: parent
                    width: parent.width - 2 * Theme.margin
                    visible: picker.viewModel.HasError
                    spacing: Theme.spacing
                    Label {
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        text: picker.viewModel.ErrorText
                        color: Theme.error
                    }
                    Button {
                        objectName: "RetryButton"
                        Layout.alignment: Qt.AlignHCenter
                        Layout.preferredHeight: Theme.touchTarget
                        text: qsTrId("Picker_Retry")
                        Accessible.name: text
                        onClicked: picker.viewModel.RetryListing()
                    }
                }
            }

            RowLayout {
                objectName: "DesktopControls"
                Layout.fillWidth: true
                spacing: Theme.spacing
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "AcceptButton"
                    Layout.preferredHeight: Theme.touchTarget
                    highlighted: true
                    enabled: picker.viewModel.CanValidate && !picker.viewModel.IsLoading
                    text: qsTrId("Picker_Accept")
                    Accessible.name: text
                    onClicked: picker.viewModel.AcceptFolder()
                }
                Button {
                    objectName: "CancelButton"
                    Layout.preferredHeight: Theme.touchTarget
                    text: qsTrId("Picker_Cancel")
                    Accessible.name: text
                    onClicked: picker.viewModel.Cancel()
                }
            }
        }
    }
}
