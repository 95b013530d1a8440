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
                onClicked: smartViewMenu.popup(smartViewFilterSelection, 0, smartViewFilterSelection.height)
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

            GridView {
                id: itemsGridView
                objectName: "ItemsGridView"
                anchors.fill: parent
                anchors.leftMargin: Theme.margin
                clip: true
                reuseItems: true
                cellWidth: Theme.tileWidth + Theme.spacing * 2
                cellHeight: Theme.tileHeight + 72
                cacheBuffer: cellHeight
                keyNavigationEnabled: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                model: root.ViewModel ? root.ViewModel.SearchResults : null
                delegate: LibraryTile {
                    id: tile
                    selectionMode: root.IsSelectionMode
                    // Qt 6.4 also reports the release of a long press as a tap.
                    property bool afterLongPress: false
                    onTapped: (modifiers) => {
                        if (tile.afterLongPress) {
                            tile.afterLongPress = false
                            return
                        }
                        itemsGridView.currentIndex = tile.index
                        if (modifiers & Qt.ShiftModifier)
                            root.ExtendSelectionTo(tile.vm)
                        else if (modifiers & Qt.ControlModifier)
                            root.LeftTapToSelect(tile.vm)
                        else
                            root.ItemTapped(tile.vm)
                    }
                    onLongPressed: {
                        tile.afterLongPress = true
                        itemsGridView.currentIndex = tile.index
                        root.LeftTapToSelect(tile.vm)
                    }
                    onRightClicked: {
                        itemsGridView.currentIndex = tile.index
                        const p = tile.mapToItem(root, tile.width / 2, tile.height / 2)
                        root.RightClick(tile.vm, p.x, p.y)
                    }
                }
                Keys.onReturnPressed: root.activateCurrent()
                Keys.onEnterPressed: root.activateCurrent()
                Keys.onSpacePressed: {
                    const tile = itemsGridView.currentItem as LibraryTile
                    if (tile)
                        root.LeftTapToSelect(tile.vm)
                }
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

    function activateCurrent() {
        const tile = itemsGridView.currentItem as LibraryTile
        if (tile)
            root.ItemTapped(tile.vm)
    }

    Component.onCompleted: {
        root.Page_SizeChanged(width)
        root.ContextMenuRequested.connect((x, y) => contextMenu.popup(root, x, y))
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

    Menu {
        id: smartViewMenu
        objectName: "SmartViewMenu"
        Repeater {
            model: root.SmartViewChoices
            delegate: MenuItem {
                id: choice
                required property var modelData
                objectName: "SmartView_" + choice.modelData.type
                text: choice.modelData.name
                onTriggered: root.SmartViewChosen(choice.modelData.type)
            }
        }
    }

    LibraryContextMenu {
        id: contextMenu
        page: root
    }
}
