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
            // A zoomed page pans instead of turning.
            interactive: !(currentItem && currentItem.zoomed)
            clip: true
            onMovementEnded: root.vm.DisplayingIndex = currentIndex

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
        // grab), so that swipes still reach the flip view below.
        Item {
            objectName: "Navigator"
            anchors.fill: parent
            z: 1
        TapHandler {
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            gesturePolicy: TapHandler.DragThreshold
            onTapped: (eventPoint, button) => {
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

    ReadControls {
        id: controls
        objectName: "Controls"
        anchors.fill: parent
        page: root
        visible: root.ControlsAreVisible
    }
}
