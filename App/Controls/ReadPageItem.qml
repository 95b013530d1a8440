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
    // A pair, or the cover beside its blank; a page alone (beside a spread, the last page)
    // stands in the middle.
    readonly property bool showsTwoSlots: screen.twoPages && screen.item !== null && !screen.item.IsTwoPageSpread
        && screen.item.Image1Index !== undefined && screen.item.Image2Index !== undefined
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

    Connections {
        target: screen.page
        function onZoomToggled() {
            if (screen.isCurrent)
                screen.setZoom(screen.zoomed ? 1 : 2, scroller.width / 2, scroller.height / 2)
        }
    }
    onIsCurrentChanged: if (!isCurrent && zoomed) { zoom = 1; scroller.contentX = 0; scroller.contentY = 0 }

    Flickable {
        id: scroller
        objectName: "ContentScroller"
        anchors.fill: parent
        clip: true
        // A zoomed page pans; a page taller than a sideways list scrolls under the finger.
        readonly property bool zoomed: screen.zoomed
        interactive: screen.zoomed || (screen.verticalList ? contentWidth > width + 1 : contentHeight > height + 1)
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: Math.max(width, pageArea.width)
        contentHeight: Math.max(height, pageArea.height)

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

    Component.onCompleted: {
        if (screen.page.ScrollPositionFor(screen.item) === 1) {
            scroller.contentX = Math.max(0, scroller.contentWidth - scroller.width)
            scroller.contentY = Math.max(0, scroller.contentHeight - scroller.height)
        }
    }
}
