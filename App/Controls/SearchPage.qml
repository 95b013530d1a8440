pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellix

// Finds books by name as the user types; the results as tiles.
SearchPageCode {
    id: root
    objectName: "Search"

    onWidthChanged: root.Page_SizeChanged(width)

    Rectangle {
        anchors.fill: parent
        color: Theme.background
        PageBackground {
            anchors.fill: parent
            // The search view model gives a background where it has one.
            source: root.ViewModel && root.ViewModel.BackgroundImage !== undefined ? root.ViewModel.BackgroundImage : ""
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            id: headerBar
            objectName: "HeaderBar"
            Layout.fillWidth: true
            Layout.leftMargin: Theme.spacingLarge
            Layout.rightMargin: Theme.spacingLarge
            Layout.topMargin: Theme.margin
            Layout.bottomMargin: Theme.spacing
            spacing: Theme.margin

            TextField {
                id: searchBox
                objectName: "SearchBox"
                Layout.fillWidth: true
                Layout.maximumWidth: 560
                implicitHeight: Theme.touchTarget
                font.pixelSize: Theme.fontMedium
                placeholderText: qsTrId("Search_Placeholder")
                Accessible.name: qsTrId("Search_Placeholder")
                selectByMouse: true
                onTextEdited: root.SearchBox_TextChanged(text)
                Keys.onDownPressed: itemsGridView.forceActiveFocus()
            }

            Item { Layout.fillWidth: true }

            Button {
                id: smartViewFilterSelection
                objectName: "SmartViewFilterSelection"
                visible: root.HasFolders && !root.IsSelectionMode
                implicitHeight: Theme.touchTarget
                flat: true
                Accessible.name: qsTrId("Shelf_SmartViewButton") + " " + root.SmartViewCurrentName
                onClicked: itemsGridView.smartViewMenu.popup(smartViewFilterSelection, 0, smartViewFilterSelection.height)
                contentItem: RowLayout {
                    objectName: "SmartViewFilter"
                    spacing: Theme.spacing
                    VectorIcon {
                        Layout.preferredWidth: 20
                        Layout.preferredHeight: 20
                        path: IconPaths.Filter
                    }
                    Label {
                        objectName: "SmartViewCurrentName"
                        font.pixelSize: Theme.fontNormal
                        color: Theme.foreground
                        text: root.SmartViewCurrentName
                    }
                }
            }
        }

        Item {
            id: resultsContainer
            objectName: "ResultsContainer"
            Layout.fillWidth: true
            Layout.fillHeight: true

            LibraryGrid {
                id: itemsGridView
                anchors.fill: parent
                anchors.leftMargin: Theme.spacing
                anchors.rightMargin: Theme.spacing
                page: root
                model: root.ViewModel ? root.ViewModel.SearchResults : null
            }

            ProgressBar {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                height: 4
                indeterminate: true
                visible: root.ViewModel ? root.ViewModel.IsSearching : false
            }

            Label {
                objectName: "NoResultsText"
                anchors.centerIn: parent
                width: parent.width - 2 * Theme.spacingLarge
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                visible: root.ViewModel ? root.ViewModel.NoResults : false
                color: Theme.foregroundSecondary
                font.pixelSize: Theme.fontMedium
                text: qsTrId("Search_NoResults")
            }
        }

        LibraryCommandBar {
            Layout.fillWidth: true
            page: root
        }
    }

    Component.onCompleted: {
        root.Page_SizeChanged(width)
        root.SearchBoxTextRequested.connect((text, focus) => {
            if (searchBox.text !== text) {
                searchBox.text = text
                root.SearchBox_TextChanged(text)
            }
            searchBox.cursorPosition = searchBox.text.length
            if (focus)
                Qt.callLater(searchBox.forceActiveFocus)
        })
    }
}
