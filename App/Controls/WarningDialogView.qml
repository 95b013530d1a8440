pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellix

// A warning from the maker: its HTML body as rich text (no script runs), a confirm button
// and a contact link. Only the confirm button marks it shown.
Popup {
    id: dialog
    objectName: "WarningDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min((parent ? parent.width : 400) - 48, 520)
    modal: true
    closePolicy: Popup.CloseOnEscape
    visible: WarningDialog.IsOpen
    onClosed: {
        if (WarningDialog.IsOpen)
            WarningDialog.Dismiss()
    }

    background: Rectangle {
        color: Theme.surface
        border.color: Theme.separator
    }

    contentItem: ColumnLayout {
        id: dialogContent
        objectName: "DialogContent"
        spacing: Theme.spacingLarge

        Label {
            objectName: "DialogTitle"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            font.pixelSize: Theme.fontMedium + 2
            font.bold: true
            color: Theme.foreground
            text: WarningDialog.DialogTitle
        }

        Flickable {
            id: messageArea
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(htmlMessage.implicitHeight, WarningDialog.MaxMessageHeight)
            contentHeight: htmlMessage.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: messageArea.contentHeight > messageArea.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }

            Text {
                id: htmlMessage
                objectName: "HtmlMessage"
                width: messageArea.width - 12
                textFormat: Text.RichText
                wrapMode: Text.WordWrap
                color: Theme.foregroundSecondary
                text: WarningDialog.HtmlMessage
                onLinkActivated: (link) => WarningDialog.OpenLink(link)
                HoverHandler {
                    cursorShape: htmlMessage.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.ArrowCursor
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spacing
            Button {
                id: contactUsLink
                objectName: "ContactUsLink"
                flat: true
                Layout.preferredHeight: Theme.compactTarget
                text: WarningDialog.ContactText
                Accessible.name: text
                onClicked: WarningDialog.ContactUs_Click()
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "ConfirmButton"
                highlighted: true
                Layout.preferredHeight: Theme.compactTarget
                text: WarningDialog.ConfirmText
                Accessible.name: text
                onClicked: WarningDialog.OK_Click()
            }
        }
    }
}
