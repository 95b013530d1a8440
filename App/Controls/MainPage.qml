pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellix

// The shell: title bar, navigation pane, the frame's current page, notifier and downloads.
Item {
    id: root
    required property MainPageCode page
    objectName: "MainPage"

    readonly property Frame frame: page ? page.ContentFrame : null
    // The reading page lies under the menu strip, so that showing or hiding the strip
    // never resizes its pages.
    readonly property bool readingPage: root.frame !== null && root.frame.CurrentSourcePageType === "Read"

    Component.onCompleted: {
        if (root.page) {
            root.page.TitleBarBehavior.Attach(titleBar)
            root.page.OnLoaded()
        }
    }
    onWidthChanged: if (root.page) root.page.Page_SizeChanged(width)

    function loadCurrentPage() {
        if (root.frame && root.frame.CurrentSourcePageType.length > 0)
            pageLoader.setSource(root.frame.CurrentPageUrl)
        else
            pageLoader.source = ""
    }

    Connections {
        target: root.frame
        function onNavigatedSignal() { root.loadCurrentPage() }
    }

    // Back: Escape, Alt+Left, the keyboard's back key and the mouse's back button. (Not
    // StandardKey.Back: on Linux it adds Backspace, and the duplicate Alt+Left makes the
    // shortcut ambiguous.)
    Shortcut {
        sequences: ["Esc", "Alt+Left", "Back"]
        // The reading page has its own keys (Escape shows or hides its controls).
        enabled: !DialogService.IsOpen && !(root.frame && root.frame.CurrentSourcePageType === "Read")
        onActivated: root.page.OnBackRequested()
    }

    ColumnLayout {
        id: wrapper
        objectName: "Wrapper"
        anchors.fill: parent
        spacing: 0

        Rectangle {
            id: titleBar
            objectName: "TitleBar"
            Layout.fillWidth: true
            Layout.preferredHeight: root.page ? root.page.TitleBarRowHeight : 32
            visible: Layout.preferredHeight > 0
            color: root.page ? root.page.TitleBarBackground : "black"
            opacity: root.page ? root.page.TitleBarOpacity : 1

            RowLayout {
                anchors.fill: parent
                spacing: 0
                ToolButton {
                    id: backButton
                    objectName: "BackButton"
                    Layout.fillHeight: true
                    Layout.preferredWidth: 48
                    visible: root.page ? root.page.BackButtonVisible : false
                    Accessible.name: qsTrId("Hamburger_Back")
                    ToolTip.visible: hovered
                    ToolTip.text: qsTrId("Hamburger_Back")
                    contentItem: VectorIcon {
                        path: IconPaths.Back
                        color: root.page ? root.page.TitleBarForeground : Theme.foreground
                        width: 16
                        height: 16
                    }
                    onClicked: root.page.BackButton_Click()
                }
                Label {
                    id: titleText
                    objectName: "TitleText"
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    color: root.page ? root.page.TitleBarForeground : "white"
                    elide: Text.ElideRight
                    // Book and shelf names are shown as written, never as markup.
                    textFormat: Text.PlainText
                    text: root.page ? root.page.TitleText : ""
                }
                ToolButton {
                    id: fullScreenButton
                    objectName: "FullScreenButton"
                    Layout.fillHeight: true
                    Layout.preferredWidth: 48
                    visible: root.page ? root.page.FullScreenButtonVisible : false
                    // Not the first Tab stop of the window: the rail's own button does the same.
                    focusPolicy: Qt.NoFocus
                    Accessible.name: qsTrId("Hamburger_FullScreen")
                    ToolTip.visible: hovered
                    ToolTip.text: qsTrId("Hamburger_FullScreen")
                    contentItem: VectorIcon {
                        path: IconPaths.Fullscreen
                        color: root.page ? root.page.TitleBarForeground : Theme.foreground
                        width: 16
                        height: 16
                    }
                    onClicked: root.page.FullScreenButton_Click()
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            Rectangle {
                id: splitViewPane
                objectName: "SplitViewPane"
                Layout.fillHeight: true
                Layout.preferredWidth: root.page && root.page.IsPaneOpen ? 260 : (root.page ? root.page.CompactPaneLength : 48)
                color: Theme.paneBackground
                clip: true
                visible: Layout.preferredWidth > 0
                z: root.readingPage ? 1 : 0

                ColumnLayout {
                    anchors.fill: parent
                    spacing: 0
                    opacity: root.page ? root.page.PaneOpacity : 1

                    ToolButton {
                        id: hamburgerButton
                        objectName: "HamburgerButton"
                        Layout.preferredWidth: 48
                        Layout.preferredHeight: 48
                        visible: root.page ? root.page.HamburgerVisible : true
                        Accessible.name: qsTrId("Hamburger_Menu")
                        ToolTip.visible: hovered
                        ToolTip.text: qsTrId("Hamburger_Menu")
                        contentItem: Item {
                            VectorIcon {
                                anchors.centerIn: parent
                                path: IconPaths.Hamburger
                            }
                        }
                        onClicked: root.page.HamburgerButton_Click()
                    }

                    ColumnLayout {
                        id: radioButtonList
                        objectName: "RadioButtonList"
                        Layout.fillWidth: true
                        spacing: 0

                        MenuEntry {
                            objectName: "LibraryButton"
                            iconPath: IconPaths.Home
                            label: root.page ? root.page.HomeButtonLabel : ""
                            checked: root.page ? root.page.CheckedEntry === "Library" : false
                            onActivated: root.page.LibraryButton_Click()
                        }
                        MenuEntry {
                            objectName: "CurrentlyButton"
                            iconPath: IconPaths.CurrentlyReading
                            label: root.page ? root.page.CurrentlyLabel : ""
                            enabled: root.page ? root.page.CurrentlyButtonEnabled : false
                            opacity: root.page ? root.page.CurrentlyButtonOpacity : 0.5
                            checked: root.page ? root.page.CheckedEntry === "Currently" : false
                            onActivated: root.page.CurrentlyButton_Click()
                        }
                        MenuEntry {
                            objectName: "SearchButton"
                            iconPath: IconPaths.Search
                            label: qsTrId("Hamburger_Search")
                            visible: root.page ? !root.page.KidsCornerMode : true
                            checked: root.page ? root.page.CheckedEntry === "Search" : false
                            onActivated: root.page.SearchButton_Click()
                        }
                        TextField {
                            id: searchTextBox
                            objectName: "SearchTextBox"
                            Layout.fillWidth: true
                            Layout.margins: 8
                            visible: root.page ? root.page.IsPaneOpen && !root.page.KidsCornerMode : false
                            placeholderText: qsTrId("Hamburger_Search")
                            onActiveFocusChanged: if (root.page) root.page.SearchBoxHasFocus = activeFocus
                            Keys.onReturnPressed: root.page.DoSearch(text)
                            Keys.onEnterPressed: root.page.DoSearch(text)
                            Connections {
                                target: root.page
                                function onSearchBoxFocusRequested() { searchTextBox.forceActiveFocus() }
                                function onSearchBoxCleared() { searchTextBox.text = "" }
                            }
                        }
                        MenuEntry {
                            objectName: "DownloadsButton"
                            downloadsIcon: true
                            downloadsActive: root.page ? root.page.DownloadsActive : false
                            iconColor: root.page && root.page.DownloadsActive ? Theme.accentLight : Theme.foreground
                            label: qsTrId("Hamburger_Downloads")
                            visible: root.page ? !root.page.KidsCornerMode : true
                            onActivated: root.page.DownloadsButton_Click()
                        }
                        MenuEntry {
                            objectName: "ManageButton"
                            iconPath: IconPaths.ManageContent
                            label: qsTrId("Hamburger_Manage")
                            visible: root.page ? !root.page.KidsCornerMode : true
                            checked: root.page ? root.page.CheckedEntry === "Manage" : false
                            onActivated: root.page.ManageButton_Click()
                        }
                    }

                    Item { Layout.fillHeight: true }

                    Rectangle {
                        id: menuPaneSeparator
                        objectName: "MenuPaneSeparator"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 1
                        color: "#505050"
                        visible: root.page ? !root.page.KidsCornerMode : true
                    }
                    MenuEntry {
                        objectName: "ToggleFullScreenButton"
                        iconPath: root.page && root.page.FullScreenBackToWindowVisible ? IconPaths.Get("BackToWindow") : IconPaths.Fullscreen
                        label: root.page && root.page.FullScreenBackToWindowVisible ? qsTrId("Hamburger_BackToWindow")
                                                                                    : qsTrId("Hamburger_FullScreen")
                        visible: root.page ? root.page.ToggleFullScreenButtonVisible : false
                        onActivated: root.page.ToggleFullScreenButton_Click()
                    }
                    MenuEntry {
                        objectName: "SettingsButton"
                        iconPath: IconPaths.Settings
                        label: qsTrId("Hamburger_Settings")
                        visible: root.page ? !root.page.KidsCornerMode : true
                        checked: root.page ? root.page.CheckedEntry === "Settings" : false
                        onActivated: root.page.SettingsButton_Click()
                    }
                }
            }

            Item {
                id: contentArea
                objectName: "ContentArea"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: !root.readingPage

                Loader {
                    id: pageLoader
                    objectName: "PageLoader"
                    // Its width follows the window alone, never the strip beside it.
                    x: root.readingPage ? -contentArea.x : 0
                    width: root.readingPage ? wrapper.width : parent.width
                    height: parent.height
                    onLoaded: root.frame.SetContent(item)
                    Component.onCompleted: root.loadCurrentPage()
                }

                Rectangle {
                    id: loadingScreen
                    objectName: "LoadingScreen"
                    anchors.fill: parent
                    color: "#80000000"
                    visible: false
                }
            }
        }
    }

    OnScreenNotifier {
        objectName: "OnScreenNotifier"
        code: root.page ? root.page.Notifier : null
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 48
    }

    Popup {
        id: downloadsPopup
        objectName: "DownloadsPopup"
        x: root.page ? root.page.CompactPaneLength : 0
        // Below the title bar, which stays visible and usable.
        y: titleBar.visible ? titleBar.height : 0
        width: root.width - x
        height: root.height - y
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        visible: root.page ? root.page.DownloadsOpen : false
        onClosed: if (root.page) root.page.CloseDownloads()

        contentItem: DownloadsFlyout {
            viewModel: root.page ? root.page.DownloadList : null
        }
    }

    // The mouse's back button anywhere in the window.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.BackButton
        onClicked: root.page.OnBackRequested()
    }
}
