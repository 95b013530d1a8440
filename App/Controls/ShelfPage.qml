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
        PageBackground {
            anchors.fill: parent
            source: root.ViewModel ? root.ViewModel.BackgroundImage : ""
        }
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
                textFormat: Text.PlainText
                text: root.ShelfTitle
            }

            Button {
                id: smartViewFilterSelection
                objectName: "SmartViewFilterSelection"
                visible: root.HasFolders && !root.IsSelectionMode
                implicitHeight: Theme.touchTarget
                flat: true
                Accessible.name: qsTrId("Shelf_SmartViewButton") + " " + root.SmartViewCurrentName
                onClicked: itemsGridView.smartViewMenu.popup(smartViewFilterSelection, 0, smartViewFilterSelection.height)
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

            LibraryGrid {
                id: itemsGridView
                anchors.fill: parent
                anchors.leftMargin: Theme.spacing
                anchors.rightMargin: Theme.spacing
                visible: !root.ShowEmptyLibrary
                page: root
                model: root.ViewModel ? root.ViewModel.Items : null
                // The books being read, above the root's tiles.
                recentList: root.IsRootShelf && root.Library !== null && root.Library.ShowRecentList
                            ? root.Library.RecentList : null
                onCountChanged: if (count > 0) root.ItemsShown()
                onContentYChanged: root.ScrollOffset = contentY - originY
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

    Component.onCompleted: {
        root.Page_SizeChanged(width)
        root.RestoreScrollOffsetRequested.connect((offset) => { itemsGridView.contentY = itemsGridView.originY + offset })
        itemsGridView.forceActiveFocus()
    }
}
