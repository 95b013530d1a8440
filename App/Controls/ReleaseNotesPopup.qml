pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellix

// The release-notes popup over the whole window: one page per item, a dot per page.
Popup {
    id: popup
    objectName: "ReleaseNotesPopup"
    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    padding: 0
    closePolicy: Popup.NoAutoClose
    visible: ReleaseNotes.IsOpen
    onOpened: {
        header.y = 40
        slideUp.restart()
        notesList.forceActiveFocus()
    }

    background: Rectangle { color: Theme.background }

    contentItem: Item {
        id: rootPanel
        objectName: "RootPanel"
        focus: true

        Keys.onEscapePressed: ReleaseNotes.Cancel()
        Keys.onSpacePressed: ReleaseNotes.NextButton_Click()
        Keys.onRightPressed: ReleaseNotes.NextButton_Click()
        Keys.onLeftPressed: ReleaseNotes.SelectedIndex = Math.max(0, ReleaseNotes.SelectedIndex - 1)

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: Theme.margin * 2
            spacing: Theme.spacingLarge

            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: header.implicitHeight + 40
                clip: true
                ColumnLayout {
                    id: header
                    objectName: "Header"
                    width: parent.width
                    spacing: Theme.spacingSmall
                    NumberAnimation on y {
                        id: slideUp
                        running: false
                        from: 40
                        to: 0
                        duration: 600
                        easing.type: Easing.InOutExpo
                    }
                    Label {
                        objectName: "Title"
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        font.pixelSize: Theme.fontTitle
                        color: Theme.foreground
                        text: qsTrId("ReleaseNotes_Title")
                    }
                    Label {
                        objectName: "Subtitle"
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        font.pixelSize: Theme.fontMedium
                        color: Theme.foregroundSecondary
                        text: qsTrId("ReleaseNotes_Subtitle")
                    }
                }
            }

            ListView {
                id: notesList
                objectName: "NotesList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                orientation: ListView.Horizontal
                snapMode: ListView.SnapOneItem
                highlightRangeMode: ListView.StrictlyEnforceRange
                highlightMoveDuration: 250
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                model: ReleaseNotes.Items
                currentIndex: ReleaseNotes.SelectedIndex
                onCurrentIndexChanged: ReleaseNotes.SelectedIndex = currentIndex
                keyNavigationEnabled: false

                delegate: Item {
                    id: page
                    required property var modelData
                    width: notesList.width
                    height: notesList.height

                    Flickable {
                        anchors.fill: parent
                        contentHeight: pageColumn.implicitHeight
                        clip: true
                        ColumnLayout {
                            id: pageColumn
                            width: Math.min(parent.width, ReleaseNotes.PanelMaxWidth)
                            x: (parent.width - width) / 2
                            spacing: Theme.spacing
                            Image {
                                Layout.alignment: Qt.AlignHCenter
                                Layout.maximumWidth: pageColumn.width
                                Layout.preferredHeight: status === Image.Ready ? Math.min(implicitHeight, 320) : 0
                                fillMode: Image.PreserveAspectFit
                                asynchronous: true
                                visible: source.toString().length > 0
                                source: page.modelData.imageUri
                            }
                            Label {
                                Layout.fillWidth: true
                                Layout.topMargin: ReleaseNotes.TitlePaddingTop
                                visible: text.length > 0
                                wrapMode: Text.WordWrap
                                font.pixelSize: ReleaseNotes.TitleFontSize
                                color: Theme.foreground
                                text: page.modelData.title
                            }
                            Label {
                                Layout.fillWidth: true
                                wrapMode: Text.WordWrap
                                font.pixelSize: ReleaseNotes.TextFontSize
                                lineHeightMode: Text.FixedHeight
                                lineHeight: ReleaseNotes.TextLineHeight
                                color: Theme.foregroundSecondary
                                text: page.modelData.text
                            }
                            Button {
                                visible: page.modelData.targetLink.length > 0
                                flat: true
                                text: qsTrId("ReleaseNotes_MoreInfo")
                                Accessible.name: text
                                onClicked: ReleaseNotes.OpenLink(page.modelData.targetLink)
                            }
                        }
                    }
                }
            }

            Row {
                id: pager
                objectName: "Pager"
                Layout.alignment: Qt.AlignHCenter
                spacing: Theme.spacing
                Repeater {
                    model: ReleaseNotes.Count
                    delegate: Rectangle {
                        required property int index
                        objectName: index === ReleaseNotes.SelectedIndex ? "PagerFocusedItem" : "PagerItem"
                        width: 10
                        height: 10
                        radius: 5
                        color: index === ReleaseNotes.SelectedIndex ? Theme.accent : Theme.foregroundDisabled
                    }
                }
            }

            RowLayout {
                id: buttons
                objectName: "Buttons"
                Layout.fillWidth: true
                Layout.maximumWidth: ReleaseNotes.PanelMaxWidth
                Layout.alignment: Qt.AlignHCenter
                spacing: Theme.spacingLarge
                Button {
                    objectName: "CloseButton"
                    Layout.fillWidth: true
                    Layout.preferredHeight: Theme.touchTarget
                    text: qsTrId("ReleaseNotes_Close")
                    Accessible.name: text
                    onClicked: ReleaseNotes.ButtonCancel_Click()
                }
                Button {
                    objectName: "NextButton"
                    Layout.fillWidth: true
                    Layout.preferredHeight: Theme.touchTarget
                    highlighted: true
                    text: ReleaseNotes.IsLastPage ? qsTrId("ReleaseNotes_Done") : qsTrId("ReleaseNotes_Next")
                    Accessible.name: text
                    onClicked: ReleaseNotes.NextButton_Click()
                }
            }
        }
    }
}
