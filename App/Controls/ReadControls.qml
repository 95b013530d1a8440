pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Universal
import Vellix

// The bars over the pages: the book and its display modes at the top, the position and the
// neighbouring books at the bottom. A tap on the free space between them hides them. While
// they show, they take every tap: the page's tap bands below are switched off.
Item {
    id: controls
    required property ReadPageCode page
    readonly property ReadViewModel vm: page.ViewModel
    // The main page's menu strip lies over the left edge of the page while the bars show.
    property real leftInset: 0
    // The window fills the screen: the full-screen item offers the way back.
    property bool fullScreen: false
    // Shown means on screen and fully there; the bars slide in and out around it.
    property bool shown: false
    Universal.accent: Theme.accent
    // Below this width the less used buttons move into the "More" menu.
    readonly property bool wide: width >= 900
    // Below this width the buttons lose the labels under their icons.
    readonly property bool labels: width >= 560

    visible: shown || hideAnimation.running
    state: shown ? "shown" : "hidden"
    states: [
        State { name: "shown" },
        State { name: "hidden" }
    ]
    transitions: [
        Transition {
            id: showAnimation
            objectName: "AnimateShowControls"
            to: "shown"
            ParallelAnimation {
                NumberAnimation { target: topControls; property: "offset"; from: -topControls.height; to: 0; duration: 200; easing.type: Easing.OutCubic }
                NumberAnimation { target: bottomControls; property: "offset"; from: bottomControls.height; to: 0; duration: 200; easing.type: Easing.OutCubic }
            }
        },
        Transition {
            id: hideAnimation
            objectName: "AnimateHideControls"
            to: "hidden"
            ParallelAnimation {
                NumberAnimation { target: topControls; property: "offset"; to: -topControls.height; duration: 200; easing.type: Easing.InCubic }
                NumberAnimation { target: bottomControls; property: "offset"; to: bottomControls.height; duration: 200; easing.type: Easing.InCubic }
            }
        }
    ]

    // The page takes the keys back whenever a menu of the bars closes.
    function giveFocusBack() { controls.page.FlipView1_GotFocus() }

    TapHandler {
        enabled: controls.shown
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        gesturePolicy: TapHandler.WithinBounds
        onTapped: (eventPoint, button) => {
            if (button === Qt.RightButton) controls.page.Container_RightTapped()
            else controls.page.Controls_Tapped()
        }
    }

    Rectangle {
        id: topControls
        objectName: "TopControls"
        property real offset: 0
        anchors { left: parent.left; right: parent.right; top: parent.top; topMargin: offset }
        height: topRow.implicitHeight + 2 * Theme.spacingSmall
        color: Theme.overlay

        // Takes the taps on the bar's background, so that they neither hide the bars nor
        // reach the page; a right click still switches the bars off.
        TapHandler {
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            gesturePolicy: TapHandler.WithinBounds
            onTapped: (eventPoint, button) => { if (button === Qt.RightButton) controls.page.Container_RightTapped() }
        }

        RowLayout {
            id: topRow
            anchors { fill: parent; leftMargin: controls.leftInset + Theme.spacing; rightMargin: Theme.spacing }
            spacing: Theme.spacingSmall

            ReadBarButton {
                objectName: "BackButton"
                text: qsTrId("Read_Back")
                iconPath: IconPaths.Back
                showLabel: controls.labels
                onClicked: controls.page.Back_Click()
            }
            Label {
                objectName: "CenterTitle"
                Layout.fillWidth: true
                Layout.minimumWidth: 40
                Layout.leftMargin: Theme.spacing
                text: controls.vm.BookName
                textFormat: Text.PlainText
                color: Theme.foreground
                font.pixelSize: Theme.fontMedium
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            ReadBarButton {
                id: pageModeButton
                objectName: "PageModeButton"
                text: controls.vm.PageModeLabel
                iconPath: controls.vm.PageMode === 1 ? IconPaths.Get("PageModeTwo")
                        : controls.vm.PageMode === 2 ? IconPaths.Get("PageModeTwoWithCover") : IconPaths.Get("PageModeOne")
                showLabel: controls.labels
                ToolTip.text: qsTrId("Read_PageModeTitle")
                onClicked: pageModeMenu.popup(pageModeButton, 0, pageModeButton.height)
                Menu {
                    id: pageModeMenu
                    objectName: "PageModeMenu"
                    onClosed: controls.giveFocusBack()
                    MenuItem { text: qsTrId("Read_PageModeOnePage"); onTriggered: controls.vm.SetPageModeOne.Execute() }
                    MenuItem { text: qsTrId("Read_PageModeTwoPages"); onTriggered: controls.vm.SetPageModeTwo.Execute() }
                    MenuItem { text: qsTrId("Read_PageModeTwoPagesCover"); onTriggered: controls.vm.SetPageModeTwoWithCover.Execute() }
                }
            }
            ReadBarButton {
                id: fitModeButton
                objectName: "FitModeButton"
                text: controls.vm.FitModeLabel
                iconPath: controls.vm.FitMode === 0 ? IconPaths.Get("FitModeWidth")
                        : controls.vm.FitMode === 1 ? IconPaths.Get("FitModeHeight") : IconPaths.Get("FitModePage")
                showLabel: controls.labels
                ToolTip.text: qsTrId("Read_FitModeTitle")
                onClicked: fitModeMenu.popup(fitModeButton, 0, fitModeButton.height)
                Menu {
                    id: fitModeMenu
                    objectName: "FitModeMenu"
                    onClosed: controls.giveFocusBack()
                    MenuItem { text: qsTrId("Read_FitModeWidth"); onTriggered: controls.vm.SetFitWidth.Execute() }
                    MenuItem { text: qsTrId("Read_FitModeHeight"); onTriggered: controls.vm.SetFitHeight.Execute() }
                    MenuItem { text: qsTrId("Read_FitModeBoth"); onTriggered: controls.vm.SetFitBoth.Execute() }
                }
            }
            ReadBarButton {
                objectName: "MangaModeButton"
                visible: controls.wide
                text: qsTrId("Read_MangaModeButton")
                iconPath: IconPaths.Get("MangaMode")
                showLabel: controls.labels
                checked: controls.vm.IsManga
                // The book's direction changes only once the reader has answered.
                checkable: false
                onClicked: controls.page.ToggleManga_Click()
            }
            ReadBarButton {
                objectName: "NightModeButton"
                visible: controls.wide
                text: qsTrId("Read_NightModeButton")
                iconPath: IconPaths.Get("NightMode")
                showLabel: controls.labels
                checked: controls.vm.NightMode
                checkable: false
                onClicked: controls.vm.NightMode = !controls.vm.NightMode
            }
            ReadBarButton {
                id: moreButton
                objectName: "MoreButton"
                text: qsTrId("Read_MoreButton")
                iconPath: IconPaths.Get("More")
                showLabel: controls.labels
                onClicked: moreMenu.popup(moreButton, moreButton.width - moreMenu.width, moreButton.height)
                Menu {
                    id: moreMenu
                    objectName: "MoreMenu"
                    onClosed: controls.giveFocusBack()
                    // The two mode items show the mode as it is; a click asks for the other
                    // one and the binding stays.
                    MenuItem {
                        id: mangaItem
                        objectName: "MangaItem"
                        text: qsTrId("Read_MangaModeButton")
                        visible: !controls.wide
                        height: visible ? implicitHeight : 0
                        checkable: true
                        checked: controls.vm.IsManga
                        onTriggered: {
                            mangaItem.checked = Qt.binding(() => controls.vm.IsManga)
                            controls.page.ToggleManga_Click()
                        }
                    }
                    MenuItem {
                        id: nightItem
                        objectName: "NightItem"
                        text: qsTrId("Read_NightModeButton")
                        visible: !controls.wide
                        height: visible ? implicitHeight : 0
                        checkable: true
                        checked: controls.vm.NightMode
                        onTriggered: {
                            nightItem.checked = Qt.binding(() => controls.vm.NightMode)
                            controls.vm.NightMode = !controls.vm.NightMode
                        }
                    }
                    MenuItem {
                        objectName: "DimmerItem"
                        text: qsTrId("Read_DimmerButton") + " " + controls.vm.DimmerPercent + " %"
                        onTriggered: controls.vm.CycleDimmerOpacity()
                    }
                    MenuItem {
                        objectName: "FavoriteItem"
                        text: controls.vm.IsFavorite ? qsTrId("Read_FavoriteRemove") : qsTrId("Read_FavoriteAdd")
                        onTriggered: controls.vm.IsFavorite = !controls.vm.IsFavorite
                    }
                    MenuItem {
                        objectName: "FullScreenItem"
                        text: controls.fullScreen ? qsTrId("Hamburger_BackToWindow") : qsTrId("Read_FullScreenButton")
                        onTriggered: controls.page.ToggleFullScreen()
                    }
                }
            }
        }
    }

    Rectangle {
        id: bottomControls
        objectName: "BottomControls"
        property real offset: 0
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; bottomMargin: -offset }
        height: bottomRow.implicitHeight + 2 * Theme.spacingSmall
        color: Theme.overlay

        TapHandler {
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            gesturePolicy: TapHandler.WithinBounds
            onTapped: (eventPoint, button) => { if (button === Qt.RightButton) controls.page.Container_RightTapped() }
        }

        ColumnLayout {
            id: bottomRow
            objectName: "BottomBarContent"
            anchors { fill: parent; leftMargin: controls.leftInset + Theme.spacing; rightMargin: Theme.spacing
                      topMargin: Theme.spacingSmall; bottomMargin: Theme.spacingSmall }
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                spacing: Theme.spacing

                ReadBarButton {
                    objectName: "PrevButton"
                    visible: controls.wide
                    text: qsTrId("Read_PreviousBook")
                    iconPath: IconPaths.Get("PrevBook")
                    showLabel: controls.labels
                    enabled: controls.vm.HasPrevBook
                    onClicked: controls.page.PreviousBook_Click()
                }
                BookThumbnail {
                    objectName: "PrevThumbnail"
                    visible: controls.wide && controls.vm.HasPrevBook
                    source: controls.vm.HasPrevBook ? controls.vm.PrevThumbnail : ""
                    onTapped: controls.page.PreviousBook_Click()
                }
                BookThumbnail {
                    objectName: "CurrentBookThumbnail"
                    source: controls.vm.Thumbnail
                }
                Label {
                    objectName: "CurrentPageText"
                    text: pagesSlider.pressed ? controls.vm.TempCurrentPageFormatString : controls.vm.CurrentPageFormatString
                    textFormat: Text.PlainText
                    color: Theme.foreground
                    font.pixelSize: Theme.fontNormal
                }
                Slider {
                    id: pagesSlider
                    objectName: "PagesSlider"
                    Layout.fillWidth: true
                    Layout.preferredHeight: Theme.touchTarget
                    // Touching the slider must not leave the arrow keys moving it.
                    focusPolicy: Qt.NoFocus
                    from: 0
                    to: Math.max(1, controls.vm.DisplayPageCount)
                    stepSize: 1
                    snapMode: Slider.SnapAlways
                    // A right-to-left book starts on the right.
                    LayoutMirroring.enabled: controls.vm.IsManga
                    value: controls.vm.CurrentPageSlider
                    Accessible.name: qsTrId("Read_PageSlider")
                    onMoved: controls.vm.CurrentPageSlider = Math.round(value)
                    onPressedChanged: if (!pressed) controls.giveFocusBack()
                    ToolTip {
                        parent: pagesSlider.handle
                        visible: pagesSlider.pressed
                        text: (controls.vm.CurrentPageSliderTooltip + 1).toString()
                    }
                }
                Label {
                    objectName: "PageCountText"
                    text: controls.vm.PageCount.toString()
                    textFormat: Text.PlainText
                    color: Theme.foregroundSecondary
                    font.pixelSize: Theme.fontNormal
                }
                BookThumbnail {
                    objectName: "NextThumbnail"
                    visible: controls.wide && controls.vm.HasNextBook
                    source: controls.vm.HasNextBook ? controls.vm.NextThumbnail : ""
                    onTapped: controls.page.NextBook_Click()
                }
                ReadBarButton {
                    objectName: "NextButton"
                    visible: controls.wide
                    text: qsTrId("Read_NextBook")
                    iconPath: IconPaths.Get("NextBook")
                    showLabel: controls.labels
                    enabled: controls.vm.HasNextBook
                    onClicked: controls.page.NextBook_Click()
                }
            }
            // On a narrow window the book buttons get a row of their own.
            RowLayout {
                Layout.fillWidth: true
                visible: !controls.wide
                spacing: Theme.spacing
                ReadBarButton {
                    objectName: "PrevButtonNarrow"
                    text: qsTrId("Read_PreviousBook")
                    iconPath: IconPaths.Get("PrevBook")
                    showLabel: false
                    enabled: controls.vm.HasPrevBook
                    onClicked: controls.page.PreviousBook_Click()
                }
                BookThumbnail {
                    objectName: "PrevThumbnailNarrow"
                    visible: controls.vm.HasPrevBook
                    source: controls.vm.HasPrevBook ? controls.vm.PrevThumbnail : ""
                    onTapped: controls.page.PreviousBook_Click()
                }
                Item { Layout.fillWidth: true }
                BookThumbnail {
                    objectName: "NextThumbnailNarrow"
                    visible: controls.vm.HasNextBook
                    source: controls.vm.HasNextBook ? controls.vm.NextThumbnail : ""
                    onTapped: controls.page.NextBook_Click()
                }
                ReadBarButton {
                    objectName: "NextButtonNarrow"
                    text: qsTrId("Read_NextBook")
                    iconPath: IconPaths.Get("NextBook")
                    showLabel: false
                    enabled: controls.vm.HasNextBook
                    onClicked: controls.page.NextBook_Click()
                }
            }
        }
    }

    // A neighbouring book's cover; a tap opens it.
    component BookThumbnail: Image {
        id: thumb
        signal tapped()
        Layout.preferredWidth: 30
        Layout.preferredHeight: 44
        sourceSize: Qt.size(30 * Screen.devicePixelRatio, 44 * Screen.devicePixelRatio)
        fillMode: Image.PreserveAspectFit
        asynchronous: true
        visible: status === Image.Ready
        TapHandler {
            gesturePolicy: TapHandler.WithinBounds
            onTapped: thumb.tapped()
        }
    }
}
