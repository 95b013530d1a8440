// Not `ComponentBehavior: Bound`: the view makes its header in the context of the page that
// uses this file, which a bound component refuses.
import QtQuick
import QtQuick.Controls
import Vellix

// The tile grid of a library page with its pointer and keyboard wiring, the smart-view menu
// and the context menu of the selection. The columns share the whole width; arrows move
// the current tile, Return opens it, Space selects it.
GridView {
    id: grid
    objectName: "ItemsGridView"
    required property BookListPage page
    // The smallest cell; the columns that fit are spread over the width.
    readonly property real minCellWidth: Theme.tileWidth + Theme.spacing * 2
    readonly property int columns: Math.max(1, Math.floor(width / minCellWidth))
    property alias smartViewMenu: smartViewMenu
    // A strip of tiles above the grid (the books being read), the first one larger; none
    // when null.
    property ViewModelListModel recentList: null

    clip: true
    focus: true
    reuseItems: true
    cellWidth: Math.floor(width / columns)
    cellHeight: Theme.tileHeight + 80
    cacheBuffer: cellHeight
    keyNavigationEnabled: true
    activeFocusOnTab: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar { objectName: "Scroller" }

    delegate: LibraryTile {
        id: tile
        cellWidth: grid.cellWidth
        selectionMode: grid.page.IsSelectionMode
        current: tile.index === grid.currentIndex && grid.activeFocus
        // Qt 6.4 also reports the release of a long press as a tap.
        property bool afterLongPress: false
        onTapped: (modifiers) => {
            if (tile.afterLongPress) {
                tile.afterLongPress = false
                return
            }
            grid.currentIndex = tile.index
            if (modifiers & Qt.ShiftModifier)
                grid.page.ExtendSelectionTo(tile.vm)
            else if (modifiers & Qt.ControlModifier)
                grid.page.LeftTapToSelect(tile.vm)
            else
                grid.page.ItemTapped(tile.vm)
        }
        onLongPressed: {
            tile.afterLongPress = true
            grid.currentIndex = tile.index
            grid.page.LeftTapToSelect(tile.vm)
        }
        onRightClicked: {
            grid.currentIndex = tile.index
            const p = tile.mapToItem(grid.page, tile.width / 2, tile.height / 2)
            grid.page.RightClick(tile.vm, p.x, p.y)
        }
    }

    header: Item {
        id: strip
        objectName: "RecentList"
        width: grid.width
        height: grid.recentList ? recentRow.height + Theme.spacingLarge : 0
        visible: grid.recentList !== null
        Row {
            id: recentRow
            x: Math.round((grid.cellWidth - Theme.tileWidth - Theme.spacing) / 2)
            spacing: Theme.spacing
            Repeater {
                model: grid.recentList
                delegate: LibraryTile {
                    id: recent
                    objectName: "RecentTile"
                    coverWidth: recent.vm && recent.vm.IsBig ? Math.round(Theme.tileWidth * 1.4) : Theme.tileWidth
                    coverHeight: recent.vm && recent.vm.IsBig ? Math.round(Theme.tileHeight * 1.4) : Theme.tileHeight
                    onTapped: grid.page.ItemTapped(recent.vm)
                    onRightClicked: {
                        const p = recent.mapToItem(grid.page, recent.width / 2, recent.height / 2)
                        grid.page.RightClick(recent.vm, p.x, p.y)
                    }
                }
            }
        }
    }

    // The tile that the keyboard or a selection made current is brought into view.
    onCurrentIndexChanged: if (currentIndex >= 0) positionViewAtIndex(currentIndex, GridView.Contain)

    function currentTile(): LibraryTile {
        return grid.currentItem as LibraryTile
    }
    Keys.onReturnPressed: { const t = grid.currentTile(); if (t) grid.page.ItemTapped(t.vm) }
    Keys.onEnterPressed: { const t = grid.currentTile(); if (t) grid.page.ItemTapped(t.vm) }
    Keys.onSpacePressed: { const t = grid.currentTile(); if (t) grid.page.LeftTapToSelect(t.vm) }
    Keys.onMenuPressed: {
        const t = grid.currentTile()
        if (!t)
            return
        const p = t.mapToItem(grid.page, t.width / 2, t.height / 2)
        grid.page.RightClick(t.vm, p.x, p.y)
    }

    Component.onCompleted: grid.page.ContextMenuRequested.connect((x, y) => contextMenu.popup(grid.page, x, y))

    Menu {
        id: smartViewMenu
        objectName: "SmartViewMenu"
        // Back to the grid, so that Space does not press the menu's button again.
        onClosed: grid.forceActiveFocus()
        Repeater {
            model: grid.page.SmartViewChoices
            delegate: MenuItem {
                id: choice
                required property var modelData
                objectName: "SmartView_" + choice.modelData.type
                text: choice.modelData.name
                onTriggered: grid.page.SmartViewChosen(choice.modelData.type)
            }
        }
    }

    LibraryContextMenu {
        id: contextMenu
        page: grid.page
        onClosed: grid.forceActiveFocus()
    }
}
