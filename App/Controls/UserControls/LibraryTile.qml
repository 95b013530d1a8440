// Not `ComponentBehavior: Bound`: the marks' loaders make their items in the context of
// the grid that uses the tile as its delegate, which a bound component refuses.
import QtQuick
import QtQuick.Controls
import Vellix

// One tile of a library grid, for GridView delegates (roles `item` and `kind`): the cover
// (the thumbnail, or the title's letters on the item's colour), the title and status line,
// the reading progress and the marks. Light on purpose: no effects, no loaders, so that a
// grid of thousands scrolls with reused delegates.
Item {
    id: tile
    required property var item
    required property string kind
    required property int index

    // The grid is in multiple-selection mode: a tap toggles the tile.
    property bool selectionMode: false
    property real coverWidth: Theme.tileWidth
    property real coverHeight: Theme.tileHeight
    // The grid's cell: the tile centres itself in it.
    property real cellWidth: 0
    // The keyboard's current tile (a focus frame).
    property bool current: false
    // The book could not be read: no cover could be made of it.
    readonly property bool unreadable: tile.vm !== null && tile.vm.IsThumbnailFailed === true
    readonly property LibraryItemViewModel vm: tile.item as LibraryItemViewModel
    readonly property bool isShelf: tile.kind === "Shelf"

    signal tapped(int modifiers)
    signal rightClicked()
    signal longPressed()

    objectName: "LibraryTile"
    width: Math.max(coverWidth + Theme.spacing, cellWidth)
    height: coverHeight + captionColumn.implicitHeight + Theme.spacing * 2

    Accessible.role: Accessible.Button
    Accessible.name: tile.vm ? tile.vm.Title : ""
    Accessible.description: tile.vm ? tile.vm.Subtitle : ""
    Accessible.selectable: true
    Accessible.selected: tile.vm ? tile.vm.IsSelected : false

    Item {
        id: cover
        objectName: "TileCover"
        x: Math.round((tile.width - tile.coverWidth) / 2)
        y: Theme.spacing / 2
        width: tile.coverWidth
        height: tile.coverHeight

        Rectangle {
            objectName: "TilePlaceholder"
            anchors.fill: parent
            color: tile.vm ? tile.vm.NoThumbnailColor : Theme.tilePlaceholder
            visible: thumbnail.status !== Image.Ready
            Text {
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: tile.vm ? tile.vm.Trigramme : ""
                color: Theme.foreground
                font.pixelSize: Theme.fontLarge
                font.bold: true
            }
        }

        Image {
            id: thumbnail
            objectName: "TileThumbnail"
            anchors.fill: parent
            asynchronous: true
            fillMode: Image.PreserveAspectCrop
            sourceSize: Qt.size(Math.round(tile.coverWidth * Screen.devicePixelRatio),
                                Math.round(tile.coverHeight * Screen.devicePixelRatio))
            source: tile.vm && tile.vm.HasThumbnail ? tile.vm.Image : ""
            onStatusChanged: if (status === Image.Error && tile.vm) tile.vm.OnImageFailed()
        }

        // A shelf: two page edges behind the cover and a folder mark.
        Image {
            anchors.fill: parent
            visible: tile.isShelf
            source: tile.isShelf && tile.vm ? tile.vm.ShelfLookImage : ""
            sourceSize: Qt.size(cover.width, cover.height)
        }
        Rectangle {
            visible: tile.isShelf
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.margins: Theme.spacingSmall
            width: 32
            height: 32
            radius: 4
            color: Theme.tileCaption
            VectorIcon {
                anchors.centerIn: parent
                width: 22
                height: 22
                path: IconPaths.Folder
                color: Theme.serviceLocal
            }
        }

        // Dimmed when the book is not on the device; crossed out when its folder is gone.
        Image {
            objectName: "TileUnavailable"
            anchors.fill: parent
            visible: source.toString().length > 0
            source: tile.vm ? tile.vm.IsUnavailable : ""
            sourceSize: Qt.size(cover.width, cover.height)
        }
        VectorIcon {
            objectName: "TileFolderMissing"
            anchors.centerIn: parent
            width: 48
            height: 48
            visible: tile.vm ? tile.vm.IsUnavailableBool : false
            path: IconPaths.Get("Unavailable")
            color: Theme.foreground
        }

        // On the cloud only, downloading, or copying to the device. Most tiles show local
        // books: the marks are made for the tiles that show them only, so a long grid does
        // not carry (and rebind) them for every tile it scrolls past.
        Loader {
            id: remoteMarkSlot
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: Theme.spacingSmall
            width: 36
            height: 28
            active: tile.vm ? (tile.vm.IsAvailableForDownload || tile.vm.IsDownloading
                               || tile.vm.IsCopyingLocally || tile.vm.DownloadError) : false
            sourceComponent: Rectangle {
                objectName: "TileRemoteMark"
                radius: 4
                color: Theme.tileCaption
                CloudDownload {
                    anchors.centerIn: parent
                    width: 30
                    height: 22
                    progress: tile.vm ? tile.vm.DownloadProgress : 0
                    error: tile.vm ? tile.vm.DownloadError : false
                    visible: tile.vm ? !tile.vm.IsCopyingLocally : true
                }
                LocalDownload {
                    anchors.centerIn: parent
                    width: 22
                    height: 22
                    active: tile.vm ? tile.vm.IsCopyingLocally : false
                }
            }
        }

        // Marks, each made only on the tiles that show it.
        Loader {
            objectName: "TileUnreadableSlot"
            anchors.fill: parent
            active: tile.unreadable
            sourceComponent: Rectangle {
                objectName: "TileUnreadable"
                color: Theme.overlay
                VectorIcon {
                    anchors.centerIn: parent
                    width: 40
                    height: 40
                    path: IconPaths.Get("Alert")
                    color: Theme.error
                    strokeWidth: 3
                }
            }
        }
        Loader {
            objectName: "TileHiddenSlot"
            anchors.fill: parent
            active: tile.vm ? tile.vm.IsHidden : false
            sourceComponent: Rectangle {
                objectName: "TileHidden"
                color: Theme.overlay
                VectorIcon {
                    anchors.left: parent.left
                    anchors.top: parent.top
                    anchors.margins: Theme.spacingSmall
                    width: 24
                    height: 24
                    path: IconPaths.Hide
                    color: Theme.foregroundSecondary
                }
            }
        }
        Row {
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.margins: Theme.spacingSmall
            anchors.bottomMargin: Theme.spacingSmall + 4
            spacing: Theme.spacingSmall
            Loader {
                objectName: "TileFavoriteSlot"
                active: tile.vm ? tile.vm.IsFavorite : false
                visible: active
                sourceComponent: Rectangle {
                    objectName: "TileFavorite"
                    width: 28
                    height: 28
                    radius: 4
                    color: Theme.tileCaption
                    VectorIcon {
                        anchors.centerIn: parent
                        width: 20
                        height: 20
                        path: IconPaths.Favorite
                        color: Theme.favorite
                        fillColor: Theme.favorite
                    }
                }
            }
            Loader {
                objectName: "TileCopiedSlot"
                // A cloud book kept on the device.
                active: tile.vm ? (tile.vm.IsRemote && tile.vm.IsCopiedLocally && !tile.vm.IsCopyingLocally) : false
                visible: active
                sourceComponent: Rectangle {
                    objectName: "TileCopied"
                    width: 28
                    height: 28
                    radius: 4
                    color: Theme.tileCaption
                    VectorIcon {
                        anchors.centerIn: parent
                        width: 20
                        height: 20
                        path: IconPaths.AvailableOffline
                        color: Theme.foreground
                    }
                }
            }
        }

        Rectangle {
            objectName: "TileProgress"
            visible: tile.vm ? tile.vm.IsInProgress : false
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 4
            color: Theme.progressTrack
            Rectangle {
                width: parent.width * (tile.vm ? Math.max(0, Math.min(1, tile.vm.Progress)) : 0)
                height: parent.height
                color: Theme.progressFill
            }
        }

        Rectangle {
            objectName: "TileSelection"
            anchors.fill: parent
            color: "transparent"
            border.width: 3
            border.color: Theme.selection
            visible: tile.vm ? tile.vm.IsSelected : false
            VectorIcon {
                anchors.top: parent.top
                anchors.right: parent.right
                width: 40
                height: 40
                path: IconPaths.Get("SelectionCorner")
                color: Theme.selection
                fillColor: Theme.selection
            }
            VectorIcon {
                anchors.top: parent.top
                anchors.right: parent.right
                width: 40
                height: 40
                path: IconPaths.Get("SelectionCheck")
                color: Theme.foreground
                strokeWidth: 2.5
            }
        }

        Rectangle {
            anchors.fill: parent
            color: Theme.foreground
            opacity: hover.hovered ? 0.08 : 0
        }
        Rectangle {
            objectName: "TileFocus"
            anchors.fill: parent
            anchors.margins: -3
            visible: tile.current
            color: "transparent"
            border.width: 2
            border.color: Theme.foreground
        }
    }

    Column {
        id: captionColumn
        anchors.top: cover.bottom
        anchors.topMargin: Theme.spacingSmall
        anchors.left: cover.left
        width: cover.width
        spacing: 0
        // Two lines, then cut in the middle: the end of a title (an issue number) stays.
        Text {
            id: titleText
            objectName: "TileTitle"
            // Longer than about two lines: one line with its middle left out.
            readonly property bool tooLong: titleMetrics.advanceWidth > width * 1.8
            width: parent.width
            textFormat: Text.PlainText
            text: tile.vm ? tile.vm.Title : ""
            wrapMode: titleText.tooLong ? Text.NoWrap : Text.Wrap
            maximumLineCount: 2
            elide: titleText.tooLong ? Text.ElideMiddle : Text.ElideRight
            color: Theme.foreground
            font.pixelSize: Theme.fontNormal
            TextMetrics { id: titleMetrics; font: titleText.font; text: titleText.text }
        }
        Text {
            objectName: "TileSubtitle"
            width: parent.width
            textFormat: Text.PlainText
            text: tile.vm ? tile.vm.Subtitle : ""
            elide: Text.ElideRight
            color: Theme.foregroundSecondary
            font.pixelSize: Theme.fontSmall
        }
    }

    HoverHandler { id: hover }
    TapHandler {
        acceptedButtons: Qt.LeftButton
        onTapped: (eventPoint, button) => tile.tapped(point.modifiers)
        onLongPressed: tile.longPressed()
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: tile.rightClicked()
    }
}
