pragma ComponentBehavior: Bound
import QtQuick
import Vellix

// One screen of the flip view: one page, two facing pages or a spread, laid out by the fit
// mode, zoomed and panned inside its scroller.
Item {
    id: screen
    required property PageViewModel item
    required property int index
    required property ReadPageCode page
    required property int fitMode
    required property bool twoPages
    required property bool verticalList
    readonly property bool isCurrent: ListView.isCurrentItem

    // The zoom of the page over its fitted size, 1 when not zoomed.
    property real zoom: 1
    readonly property bool zoomed: zoom > 1.01

    // Unknown pages are assumed to be of the usual comic shape.
    readonly property real aspect1: screen.item && screen.item.ImageSize1.width > 0
        ? screen.item.ImageSize1.width / screen.item.ImageSize1.height : (aspect2Known ? aspect2Raw : 0.667)
    readonly property bool aspect2Known: screen.item !== null && screen.item.ImageSize2.width > 0
    readonly property real aspect2Raw: aspect2Known ? screen.item.ImageSize2.width / screen.item.ImageSize2.height : 0.667
    readonly property real aspect2: aspect2Known ? aspect2Raw
        : (screen.item && screen.item.ImageSize1.width > 0 ? aspect1 : 0.667)
    // A pair side by side; a page alone (the cover, a page beside a spread, the last page)
    // stands in the middle, so that zooming it fills the screen with the page.
    readonly property bool showsTwoSlots: screen.twoPages && screen.item !== null && !screen.item.IsTwoPageSpread
        && screen.item.HasSlot1 && screen.item.HasSlot2
    readonly property real aspect: showsTwoSlots ? aspect1 + aspect2
        : (screen.item && !screen.item.HasSlot1 ? aspect2 : aspect1)

    readonly property real baseHeight: {
        const vw = scroller.width, vh = scroller.height
        if (vw <= 0 || vh <= 0) return 0
        if (screen.fitMode === 0) return vw / screen.aspect
        if (screen.fitMode === 1) return vh
        return Math.min(vh, vw / screen.aspect)
    }
    readonly property real baseWidth: baseHeight * aspect

    function setZoom(value, x, y) {
        const clamped = Math.max(1, Math.min(5, value))
        const ratio = clamped / screen.zoom
        const oldX = scroller.contentX, oldY = scroller.contentY
        screen.zoom = clamped
        if (!pinch.active)
            screen.page.ViewModel.SharpenScreen(screen.index, clamped)
        scroller.contentX = Math.max(0, Math.min(scroller.contentWidth - scroller.width, (oldX + x) * ratio - x))
        scroller.contentY = Math.max(0, Math.min(scroller.contentHeight - scroller.height, (oldY + y) * ratio - y))
    }

    function toggleZoom() {
        screen.setZoom(screen.zoomed ? 1 : 2, scroller.width / 2, scroller.height / 2)
    }

    // The list keeps screens that scroll out and hands them the next screen's page: one made
    // afresh on every turn costs a frame. A reused screen starts unzoomed at its edge.
    ListView.onReused: {
        screen.zoom = 1
        scroller.handOver = 0
        scroller.contentX = 0
        scroller.contentY = 0
        screen.placeAtEdge()
    }
    onIsCurrentChanged: {
        if (!isCurrent && zoomed) { zoom = 1; scroller.contentX = 0; scroller.contentY = 0 }
        screen.placeAtEdge()
    }

    // A screen beside the current one waits at the edge the reader reaches it from: its end
    // when it comes before, its start otherwise. Its size is known only once its image is,
    // so it is placed again whenever that changes.
    function placeAtEdge() {
        if (screen.isCurrent)
            return
        const end = screen.page.ScrollPositionFor(screen.item) === 1
        scroller.contentX = end ? Math.max(0, scroller.contentWidth - scroller.width) : 0
        scroller.contentY = end ? Math.max(0, scroller.contentHeight - scroller.height) : 0
    }
    readonly property int currentPage: screen.page.ViewModel.CurrentPage
    onCurrentPageChanged: screen.placeAtEdge()

    // The page pans under the finger along the list's own axis when it is larger than the
    // screen that way (zoomed, a wide page, a tall page of a vertical list); the list then
    // stops swiping, and a drag carried on past the page's edge turns the page instead.
    readonly property bool pansAlongList: screen.zoomed
        || (screen.verticalList ? scroller.contentHeight > scroller.height + 1 : scroller.contentWidth > scroller.width + 1)
    readonly property real handOverDistance: 40

    Flickable {
        id: scroller
        objectName: "ContentScroller"
        anchors.fill: parent
        clip: true
        // A zoomed page pans; a page taller than a sideways list scrolls under the finger.
        readonly property bool zoomed: screen.zoomed
        interactive: screen.zoomed || contentWidth > width + 1 || contentHeight > height + 1
        boundsBehavior: screen.pansAlongList ? Flickable.DragOverBounds : Flickable.StopAtBounds
        // Along the list the drag may always go past the edge, even where the page fits.
        flickableDirection: screen.pansAlongList ? Flickable.HorizontalAndVerticalFlick : Flickable.AutoFlickDirection
        contentWidth: Math.max(width, pageArea.width)
        contentHeight: Math.max(height, pageArea.height)
        onContentWidthChanged: screen.placeAtEdge()
        onContentHeightChanged: screen.placeAtEdge()

        // How far the drag went past the page's edge along the list, forward positive.
        property real handOver: 0
        readonly property real overshoot: screen.verticalList ? verticalOvershoot : horizontalOvershoot
        onOvershootChanged: {
            if (dragging && Math.abs(overshoot) > Math.abs(handOver))
                handOver = overshoot
        }
        onDraggingChanged: {
            if (dragging) {
                handOver = 0
                return
            }
            const pulled = handOver
            handOver = 0
            if (!screen.pansAlongList || Math.abs(pulled) < screen.handOverDistance)
                return
            // Right to left, the next page lies to the left.
            const forward = (pulled > 0) !== (screen.item !== null && screen.item.IsManga && !screen.verticalList)
            if (forward)
                screen.page.GoToNextPage()
            else
                screen.page.GoToPrevPage()
        }

        Item {
            id: pageArea
            width: screen.baseWidth * screen.zoom
            height: screen.baseHeight * screen.zoom
            x: Math.max(0, (scroller.width - width) / 2)
            y: Math.max(0, (scroller.height - height) / 2)

            Row {
                anchors.fill: parent
                // Manga reads right to left: the first page of a pair stands on the right.
                LayoutMirroring.enabled: screen.item !== null && screen.item.IsManga
                LayoutMirroring.childrenInherit: true

                PageSlot {
                    objectName: "Slot1"
                    width: screen.showsTwoSlots ? pageArea.width * screen.aspect1 / screen.aspect
                                                : (screen.item && screen.item.HasSlot1 ? pageArea.width : 0)
                    height: pageArea.height
                    visible: width > 0
                    hasPage: screen.item !== null && screen.item.HasSlot1
                    source: screen.item ? screen.item.ImageSource1 : ""
                    imageOpacity: screen.item ? screen.item.ImageOpacity1 : 1
                }
                PageSlot {
                    objectName: "Slot2"
                    width: screen.showsTwoSlots ? pageArea.width * screen.aspect2 / screen.aspect
                                                : (screen.item && !screen.item.HasSlot1 ? pageArea.width : 0)
                    height: pageArea.height
                    visible: width > 0
                    hasPage: screen.item !== null && screen.item.HasSlot2
                    source: screen.item ? screen.item.ImageSource2 : ""
                    imageOpacity: screen.item ? screen.item.ImageOpacity2 : 1
                }
            }
        }

        WheelHandler {
            target: null
            onWheel: (event) => {
                if (event.modifiers & Qt.ControlModifier) {
                    screen.setZoom(screen.zoom * (event.angleDelta.y > 0 ? 1.25 : 0.8), point.position.x, point.position.y)
                } else if (!screen.zoomed) {
                    screen.page.OnWheel(event.angleDelta.y)
                } else {
                    scroller.contentY = Math.max(0, Math.min(scroller.contentHeight - scroller.height,
                                                             scroller.contentY - event.angleDelta.y))
                }
                event.accepted = true
            }
        }
    }

    PinchHandler {
        id: pinch
        target: null
        property real startZoom: 1
        onActiveChanged: {
            if (active) startZoom = screen.zoom
            else if (screen.zoom < 1.05) screen.setZoom(1, 0, 0)
            else screen.page.ViewModel.SharpenScreen(screen.index, screen.zoom)
        }
        onActiveScaleChanged: if (active) screen.setZoom(startZoom * activeScale, centroid.position.x, centroid.position.y)
    }

    Component.onCompleted: screen.placeAtEdge()
}
