pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellix

// One shelf of the library: its title and smart view, the grid of tiles, the command bar.
ShelfPageCode {
    id: root
    objectName: "Shelf"
    focus: true

    onWidthChanged: root.Page_SizeChanged(width)

    Rectangle {
        id: backgroundImageGrid
        objectName: "backgroundImageGrid"
        anchors.fill: parent
        color: Theme.background
    }

    ColumnLayout {
        id: pageContent
        objectName: "PageContent"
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

            Label {
                id: shelfTitle
                objectName: "ShelfTitle"
                Layout.fillWidth: true
                font.pixelSize: Theme.fontTitle
                color: Theme.foreground
                elide: Text.ElideRight
                text: root.ShelfTitle
            }

            Button {
                id: smartViewFilterSelection
                objectName: "SmartViewFilterSelection"
                visible: root.HasFolders && !root.IsSelectionMode
                implicitHeight: Theme.touchTarget
                flat: true
                Accessible.name: qsTrId("Shelf_SmartViewButton") + " " + root.SmartViewCurrentName
                onClicked: smartViewMenu.popup(smartViewFilterSelection, 0, smartViewFilterSelection.height)
                contentItem: RowLayout {
                    id: smartViewFilter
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
            Layout.fillWidth: true
            Layout.fillHeight: true

            GridView {
                id: itemsGridView
                objectName: "ItemsGridView"
                anchors.fill: parent
                anchors.leftMargin: Theme.margin
                visible: !root.ShowEmptyLibrary
                clip: true
                focus: true
                reuseItems: true
                cellWidth: Theme.tileWidth + Theme.spacing * 2
                cellHeight: Theme.tileHeight + 72
                cacheBuffer: cellHeight
                keyNavigationEnabled: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { objectName: "Scroller" }
                model: root.ViewModel ? root.ViewModel.Items : null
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
                onCountChanged: if (count > 0) root.ItemsShown()
                onContentYChanged: root.ScrollOffset = contentY - originY
                Keys.onReturnPressed: root.activateCurrent()
                Keys.onEnterPressed: root.activateCurrent()
                Keys.onSpacePressed: {
                    const tile = itemsGridView.currentItem as LibraryTile
                    if (tile)
                        root.LeftTapToSelect(tile.vm)
                }
                Keys.onMenuPressed: {
                    const tile = itemsGridView.currentItem as LibraryTile
                    if (tile)
                        root.RightClick(tile.vm, tile.x + tile.width / 2, tile.y + tile.height / 2)
                }
            }

            // The library is being read or thumbnails are made: a thin bar above the grid,
            // so that nothing below it moves.
            ProgressBar {
                objectName: "RefreshProgress"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                height: 4
                indeterminate: true
                visible: root.ViewModel ? (root.ViewModel.IsRefreshing || root.ViewModel.IsBackgroundRefreshing) : false
                Accessible.name: qsTrId("ManageContent_Working")
            }

            EmptyLibrary {
                objectName: "EmptyLibrary"
                anchors.fill: parent
                visible: root.ShowEmptyLibrary
                viewModel: root.Content
            }

            Label {
                objectName: "EmptyViewText"
                anchors.centerIn: parent
                width: parent.width - 2 * Theme.spacingLarge
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                visible: !root.ShowEmptyLibrary && root.ViewModel && !root.ViewModel.CurrentViewHasComicBooks
                color: Theme.foregroundSecondary
                font.pixelSize: Theme.fontMedium
                text: qsTrId("Shelf_EmptyView")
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
        root.RestoreScrollOffsetRequested.connect((offset) => { itemsGridView.contentY = itemsGridView.originY + offset })
        root.ContextMenuRequested.connect((x, y) => contextMenu.popup(root, x, y))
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
