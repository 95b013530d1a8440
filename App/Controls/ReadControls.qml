pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Universal
import Vellix

// The bars over the pages: the book and its display modes at the top, the position and the
// neighbouring books at the bottom. A tap on the free space between them hides them.
Item {
    id: controls
    required property ReadPageCode page
    readonly property ReadViewModel vm: page.ViewModel
    Universal.accent: Theme.accent
    // Below this width the less used buttons move into the "More" menu.
    readonly property bool wide: width >= 900

    TapHandler {
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onTapped: (eventPoint, button) => {
            if (button === Qt.RightButton) controls.page.Container_RightTapped()
            else controls.page.Controls_Tapped()
        }
    }

    Rectangle {
        id: topControls
        objectName: "TopControls"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: topRow.implicitHeight + 2 * Theme.spacing
        color: Theme.overlay

        // Swallows taps so that they do not hide the bars.
        TapHandler {}

        RowLayout {
            id: topRow
            anchors { fill: parent; leftMargin: Theme.spacing; rightMargin: Theme.spacing }
            spacing: Theme.spacingSmall

            ReadBarButton {
                objectName: "BackButton"
                text: qsTrId("Read_Back")
                onClicked: controls.page.Back_Click()
            }
            Label {
                objectName: "CenterTitle"
                Layout.fillWidth: true
                Layout.minimumWidth: 40
                text: controls.vm.BookName
                color: Theme.foreground
                font.pixelSize: Theme.fontMedium
                elide: Text.ElideRight
            }
            ReadBarButton {
                id: pageModeButton
                objectName: "PageModeButton"
                text: controls.vm.PageModeLabel
                ToolTip.text: qsTrId("Read_PageModeTitle")
                onClicked: pageModeMenu.popup(pageModeButton, 0, pageModeButton.height)
                Menu {
                    id: pageModeMenu
                    objectName: "PageModeMenu"
                    MenuItem { text: qsTrId("Read_PageModeOnePage"); onTriggered: controls.vm.SetPageModeOne.Execute() }
                    MenuItem { text: qsTrId("Read_PageModeTwoPages"); onTriggered: controls.vm.SetPageModeTwo.Execute() }
                    MenuItem { text: qsTrId("Read_PageModeTwoPagesCover"); onTriggered: controls.vm.SetPageModeTwoWithCover.Execute() }
                }
            }
            ReadBarButton {
                id: fitModeButton
                objectName: "FitModeButton"
                text: controls.vm.FitModeLabel
                ToolTip.text: qsTrId("Read_FitModeTitle")
                onClicked: fitModeMenu.popup(fitModeButton, 0, fitModeButton.height)
                Menu {
                    id: fitModeMenu
                    objectName: "FitModeMenu"
                    MenuItem { text: qsTrId("Read_FitModeWidth"); onTriggered: controls.vm.SetFitWidth.Execute() }
                    MenuItem { text: qsTrId("Read_FitModeHeight"); onTriggered: controls.vm.SetFitHeight.Execute() }
                    MenuItem { text: qsTrId("Read_FitModeBoth"); onTriggered: controls.vm.SetFitBoth.Execute() }
                }
            }
            ReadBarButton {
                objectName: "MangaModeButton"
                visible: controls.wide
                text: qsTrId("Read_MangaModeButton")
                checked: controls.vm.IsManga
                onClicked: controls.page.ToggleManga_Click()
            }
            ReadBarButton {
                objectName: "NightModeButton"
                visible: controls.wide
                text: qsTrId("Read_NightModeButton")
                checked: controls.vm.NightMode
                onClicked: controls.vm.NightMode = !controls.vm.NightMode
            }
            ReadBarButton {
                id: moreButton
                objectName: "MoreButton"
                text: qsTrId("Read_MoreButton")
                onClicked: moreMenu.popup(moreButton, 0, moreButton.height)
                Menu {
                    id: moreMenu
                    objectName: "MoreMenu"
                    MenuItem {
                        text: qsTrId("Read_MangaModeButton")
                        visible: !controls.wide
                        height: visible ? implicitHeight : 0
                        checkable: true
                        checked: controls.vm.IsManga
                        onTriggered: controls.page.ToggleManga_Click()
                    }
                    MenuItem {
                        text: qsTrId("Read_NightModeButton")
                        visible: !controls.wide
                        height: visible ? implicitHeight : 0
                        checkable: true
                        checked: controls.vm.NightMode
                        onTriggered: controls.vm.NightMode = !controls.vm.NightMode
                    }
                    MenuItem {
                        objectName: "DimmerItem"
                        text: qsTrId("Read_DimmerButton") + " " + Math.round((1 - controls.vm.DimmerOpacity) * 100) + " %"
                        onTriggered: controls.vm.CycleDimmerOpacity()
                    }
                    MenuItem {
                        objectName: "FavoriteItem"
                        text: controls.vm.IsFavorite ? qsTrId("Read_FavoriteRemove") : qsTrId("Read_FavoriteAdd")
                        onTriggered: controls.vm.IsFavorite = !controls.vm.IsFavorite
                    }
                    MenuItem {
                        objectName: "FullScreenItem"
                        text: qsTrId("Read_FullScreenButton")
                        onTriggered: controls.page.ToggleFullScreen()
                    }
                }
            }
        }
    }

    Rectangle {
        id: bottomControls
        objectName: "BottomControls"
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: bottomRow.implicitHeight + 2 * Theme.spacing
        color: Theme.overlay

        TapHandler {}

        ColumnLayout {
            id: bottomRow
            anchors { fill: parent; leftMargin: Theme.spacing; rightMargin: Theme.spacing }
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                spacing: Theme.spacing

                ReadBarButton {
                    objectName: "PrevButton"
                    visible: controls.wide
                    text: qsTrId("Read_PreviousBook")
                    enabled: controls.vm.HasPrevBook
                    onClicked: controls.page.PreviousBook_Click()
                }
                Label {
                    objectName: "CurrentPageText"
                    text: pagesSlider.pressed ? controls.vm.TempCurrentPageFormatString : controls.vm.CurrentPageFormatString
                    color: Theme.foreground
                    font.pixelSize: Theme.fontNormal
                }
                Slider {
                    id: pagesSlider
                    objectName: "PagesSlider"
                    Layout.fillWidth: true
                    Layout.preferredHeight: Theme.touchTarget
                    from: 0
                    to: Math.max(1, controls.vm.DisplayPageCount)
                    stepSize: 1
                    snapMode: Slider.SnapAlways
                    // A right-to-left book starts on the right.
                    LayoutMirroring.enabled: controls.vm.IsManga
                    value: controls.vm.CurrentPageSlider
                    Accessible.name: qsTrId("Read_PageSlider")
                    onMoved: controls.vm.CurrentPageSlider = Math.round(value)
                    ToolTip {
                        parent: pagesSlider.handle
                        visible: pagesSlider.pressed
                        text: (controls.vm.CurrentPageSliderTooltip + 1).toString()
                    }
                }
                ReadBarButton {
                    objectName: "NextButton"
                    visible: controls.wide
                    text: qsTrId("Read_NextBook")
                    enabled: controls.vm.HasNextBook
                    onClicked: controls.page.NextBook_Click()
                }
            }
            // On a narrow window the book buttons get a row of their own.
            RowLayout {
                Layout.fillWidth: true
                visible: !controls.wide
                ReadBarButton {
                    objectName: "PrevButtonNarrow"
                    text: qsTrId("Read_PreviousBook")
                    enabled: controls.vm.HasPrevBook
                    onClicked: controls.page.PreviousBook_Click()
                }
                Item { Layout.fillWidth: true }
                ReadBarButton {
                    objectName: "NextButtonNarrow"
                    text: qsTrId("Read_NextBook")
                    enabled: controls.vm.HasNextBook
                    onClicked: controls.page.NextBook_Click()
                }
            }
        }
    }
}
