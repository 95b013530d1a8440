pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellix

// The reading page: the flip view over the book's screens, the tap bands, and the controls
// that show over the pages.
ReadPageCode {
    id: root
    objectName: "ReadPage"
    focus: true
    readonly property ReadViewModel vm: root.ViewModel

    Keys.onPressed: (event) => {
        if (root.HandleKeyboard(event.key, event.modifiers))
            event.accepted = true
    }

    readonly property bool isFullScreen: Window.window !== null && Window.window.visibility === Window.FullScreen

    // Takes the keyboard focus in place of the flip view and the bars; its keys reach the
    // page's handler above.
    Item {
        id: loseFocusObject
        objectName: "LoseFocusObject"
        focus: true
    }
    function takeFocus() { loseFocusObject.forceActiveFocus(Qt.OtherFocusReason) }
    // Whatever held the focus went away (a bar button hidden, the title bar gone in full
    // screen, a dialog closed): the page takes the keys back.
    readonly property Item windowFocusItem: Window.activeFocusItem
    onWindowFocusItemChanged: focusCheck.restart()
    Timer {
        id: focusCheck
        interval: 0
        onTriggered: {
            const item = root.windowFocusItem
            if (root.IsReading && root.visible && (item === null || !item.visible
                                                   || (Window.window && item === Window.window.contentItem)))
                root.takeFocus()
        }
    }
    readonly property bool reading: root.IsReading
    onReadingChanged: if (root.reading) root.takeFocus()
    readonly property bool controlsShown: root.ControlsAreVisible
    onControlsShownChanged: if (!root.controlsShown) root.takeFocus()

    function reportSize() {
        if (width > 0 && height > 0)
            root.Read_SizeChanged(width, height, Window.window ? Window.window.devicePixelRatio : 1)
    }
    onWidthChanged: { reportSize(); repositionTimer.restart() }
    onHeightChanged: { reportSize(); repositionTimer.restart() }
    Component.onCompleted: reportSize()

    // After a resize the current screen is put in place again.
    Timer {
        id: repositionTimer
        interval: 0
        onTriggered: root.positionCurrent(false)
    }

    function positionCurrent(animate) {
        const index = root.vm.DisplayingIndex
        if (index < 0 || index >= flipView.count)
            return
        if (animate && Math.abs(flipView.currentIndex - index) === 1) {
            flipView.currentIndex = index
        } else {
            flipView.currentIndex = index
            flipView.positionViewAtIndex(index, ListView.Beginning)
        }
    }

    readonly property int displayingIndex: root.vm.DisplayingIndex
    onDisplayingIndexChanged: root.positionCurrent(true)
    readonly property int screenCount: flipView.count
    onScreenCountChanged: root.positionCurrent(false)
    Connections {
        target: root
        function onRepositionRequested() { root.positionCurrent(true) }
        function onZoomToggled() {
            if (flipView.currentItem)
                flipView.currentItem.toggleZoom()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: root.vm.PageBackgroundColor
    }

    Item {
        id: container
        objectName: "Container"
        anchors.fill: parent

        ListView {
            id: flipView
            objectName: "FlipView1"
            anchors.fill: parent
            model: root.vm.PageItems
            orientation: root.vm.IsVerticalDisplay ? ListView.Vertical : ListView.Horizontal
            layoutDirection: root.vm.IsManga && !root.vm.IsVerticalDisplay ? Qt.RightToLeft : Qt.LeftToRight
            snapMode: ListView.SnapOneItem
            highlightRangeMode: ListView.StrictlyEnforceRange
            highlightMoveDuration: 200
            highlightMoveVelocity: -1
            boundsBehavior: Flickable.StopAtBounds
            keyNavigationEnabled: false
            cacheBuffer: Math.max(width, height)
            reuseItems: true
            // A page larger than the screen along the list pans instead of turning.
            interactive: !(currentItem && currentItem.pansAlongList)
            clip: true
            activeFocusOnTab: false
            onActiveFocusChanged: if (activeFocus) root.FlipView1_GotFocus()
            onMovementEnded: root.vm.DisplayingIndex = currentIndex
            // The gauge follows the finger through the book and fades once the list settles.
            function swipePosition(): real {
                const horizontal = orientation === ListView.Horizontal
                const span = horizontal ? contentWidth - width : contentHeight - height
                if (span <= 0)
                    return 0
                const p = horizontal ? (contentX - originX) / span : (contentY - originY) / span
                const along = Math.max(0, Math.min(1, p))
                return horizontal && layoutDirection === Qt.RightToLeft ? 1 - along : along
            }
            onContentXChanged: if (moving) progressGauge.Update(swipePosition(), true)
            onContentYChanged: if (moving) progressGauge.Update(swipePosition(), true)
            onMovingChanged: progressGauge.Update(swipePosition(), moving)

            delegate: ReadPageItem {
                width: flipView.width
                height: flipView.height
                page: root
                fitMode: root.vm.FitMode
                twoPages: root.vm.PageMode !== 0
                verticalList: root.vm.IsVerticalDisplay
            }
        }

        // Taps in three bands, laid over the pages: the handler only watches (a passive
        // grab), so that swipes still reach the flip view below. While the controls show,
        // the bands are off: the bars take every tap.
        Item {
            objectName: "Navigator"
            anchors.fill: parent
            z: 1
            enabled: !root.ControlsAreVisible
            TapHandler {
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                gesturePolicy: TapHandler.DragThreshold
                onTapped: (eventPoint, button) => {
                    root.takeFocus()
                    if (button === Qt.RightButton) {
                        root.Container_RightTapped()
                    } else if (tapCount >= 2) {
                        root.Container_DoubleTapped(eventPoint.position.x, container.width)
                    } else {
                        root.Container_Tapped(eventPoint.position.x, container.width)
                    }
                }
            }
        }
    }

    Rectangle {
        objectName: "BlackOverlay"
        anchors.fill: parent
        color: Theme.chromeBackground
        opacity: root.vm.DimmerOpacity
        visible: opacity > 0
    }

    // The pointer hides while it rests over the pages.
    HoverHandler {
        cursorShape: root.CursorHidden ? Qt.BlankCursor : Qt.ArrowCursor
        onPointChanged: root.OnPointerMoved()
    }

    Column {
        id: loadingBook
        objectName: "LoadingBook"
        anchors.centerIn: parent
        spacing: Theme.spacingLarge
        visible: root.vm.IsLoading
        BusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            running: loadingBook.visible && root.vm.ShowCircularProgressBar
            visible: root.vm.ShowCircularProgressBar
        }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, root.width - 2 * Theme.margin)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: Theme.foreground
            font.pixelSize: Theme.fontMedium
            text: root.vm.LoadingBookName
        }
    }

    ProgressGauge {
        id: progressGauge
        objectName: "ProgressGauge"
        anchors { right: parent.right; bottom: parent.bottom; margins: Theme.margin }
        width: 56
        height: 56
        hideDelay: 1
    }

    ReadControls {
        id: controls
        objectName: "Controls"
        anchors.fill: parent
        page: root
        shown: root.ControlsAreVisible
        fullScreen: root.isFullScreen
        leftInset: root.MenuInset
    }
}
