pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellix

// Shows the dialog service's current dialog; one at a time, the rest wait in line.
Item {
    id: host

    Popup {
        id: dialog
        objectName: "MessageDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(host.width - 48, 560)
        modal: true
        closePolicy: Popup.CloseOnEscape
        visible: DialogService.IsOpen
        onClosed: {
            if (DialogService.IsOpen)
                DialogService.Dismiss()
        }

        contentItem: ColumnLayout {
            spacing: 16
            Label {
                objectName: "MessageDialogTitle"
                Layout.fillWidth: true
                font.pixelSize: 20
                font.bold: true
                wrapMode: Text.WordWrap
                text: DialogService.Title
            }
            Label {
                objectName: "MessageDialogContent"
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: DialogService.Content
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: 8
                Repeater {
                    model: DialogService.Commands
                    delegate: Button {
                        id: commandButton
                        required property var modelData
                        text: commandButton.modelData.label
                        onClicked: DialogService.Choose(commandButton.modelData.id)
                    }
                }
            }
        }
    }
}
