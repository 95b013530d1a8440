pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellix

// The downloads list of the main page's popup: one row per download with the book's name,
// its status, a progress bar in its drive's colour and a cancel button; a tap on a row opens
// a finished book, cancels a running download or tries a failed one again.
Item {
    id: flyout
    required property DownloadListViewModel viewModel

    objectName: "DownloadsFlyout"

    ColumnLayout {
        objectName: "Wrapper"
        anchors.fill: parent
        // The visible bounds' page margin, and the title bar's height when the view extends into it.
        anchors.leftMargin: Theme.spacing * 2 + flyout.viewModel.WrapperPaddingLeft
        anchors.topMargin: Theme.spacing * 2 + flyout.viewModel.WrapperPaddingTop + flyout.viewModel.WrapperTopMargin
        anchors.rightMargin: Theme.spacing * 2 + flyout.viewModel.WrapperPaddingRight
        anchors.bottomMargin: Theme.spacing * 2 + flyout.viewModel.WrapperPaddingBottom
        spacing: Theme.spacing

        RowLayout {
            objectName: "HeaderBar"
            Layout.fillWidth: true
            Label {
                objectName: "ShelfTitle"
                Layout.fillWidth: true
                text: qsTrId("Hamburger_Downloads")
                font.pixelSize: Theme.fontMedium + 6
                color: Theme.foreground
                elide: Text.ElideRight
            }
            Button {
                objectName: "ClearButton"
                text: qsTrId("Download_Clear")
                // The clear command can run exactly while there are rows.
                enabled: !flyout.viewModel.NoDownloads
                onClicked: flyout.viewModel.ClearCommand.Execute()
            }
        }

        Label {
            objectName: "NoDownloadsText"
            visible: flyout.viewModel.NoDownloads
            text: qsTrId("Download_NoDownloads")
            color: Theme.foregroundSecondary
            font.pixelSize: Theme.fontNormal
        }

        ListView {
            id: list
            objectName: "DownloadsList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: Theme.spacing
            model: flyout.viewModel.CurrentDownloads
            delegate: Rectangle {
                id: row
                required property var item
                required property int index
                readonly property DownloadItemViewModel vm: row.item as DownloadItemViewModel

                objectName: "DownloadRow"
                width: ListView.view.width
                height: 64
                color: tap.pressed ? Theme.surfacePressed : Theme.surface

                MouseArea {
                    id: tap
                    anchors.fill: parent
                    onClicked: row.vm.Tap()
                }
                Rectangle {
                    width: 4
                    height: parent.height
                    color: row.vm ? row.vm.Color : Theme.accent
                }
                ColumnLayout {
                    anchors.fill: parent
                    anchors.leftMargin: Theme.spacing * 2
                    anchors.rightMargin: Theme.spacing
                    anchors.topMargin: Theme.spacing / 2
                    anchors.bottomMargin: Theme.spacing / 2
                    spacing: 2
                    RowLayout {
                        Layout.fillWidth: true
                        Label {
                            Layout.fillWidth: true
                            text: row.vm ? row.vm.Name : ""
                            textFormat: Text.PlainText
                            color: Theme.foreground
                            font.pixelSize: Theme.fontNormal
                            elide: Text.ElideRight
                        }
                        ToolButton {
                            objectName: "CancelDownloadButton"
                            visible: row.vm && row.vm.IsInProgress
                            text: "\u2715"
                            focusPolicy: Qt.NoFocus
                            // Asks first, as a tap on the row does.
                            onClicked: row.vm.AskToCancel()
                        }
                    }
                    Label {
                        objectName: "StatusText"
                        text: row.vm ? row.vm.StatusText : ""
                        color: row.vm && row.vm.DownloadError ? Theme.downloadError : Theme.foregroundSecondary
                        font.pixelSize: Theme.fontSmall
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        height: 4
                        color: Theme.progressTrack
                        Rectangle {
                            width: parent.width * Math.max(0, Math.min(1, row.vm ? row.vm.ProgressPercent : 0))
                            height: parent.height
                            color: row.vm ? row.vm.Color : Theme.accent
                        }
                    }
                }
            }
        }
    }
}
