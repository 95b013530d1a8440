pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Vellix

// The window. Its content is the extended splash during start-up, then the main page.
ApplicationWindow {
    id: window
    width: 1024
    height: 720
    minimumWidth: 480
    minimumHeight: 360
    // Shown by the splash page once its image is there (AppCode.ActivateWindow).
    visible: false
    title: qsTrId("AppName")
    color: "#1f1f1f"

    Loader {
        id: content
        objectName: "WindowContent"
        anchors.fill: parent
    }

    function showContent() {
        if (AppCode.WindowContent === AppCode.SplashContent)
            content.setSource("qrc:/qt/qml/Vellix/Controls/ExtendedSplash.qml", { "splash": AppCode.Splash })
        else if (AppCode.WindowContent === AppCode.MainContent)
            content.setSource("qrc:/qt/qml/Vellix/Controls/MainPage.qml", { "page": AppCode.MainPage })
        else
            content.source = ""
    }

    // The view is rebuilt only when the shown object changes, not for every notification.
    property QtObject shownObject: null
    function contentChanged() {
        const current = AppCode.WindowContent === AppCode.SplashContent ? AppCode.Splash
                      : AppCode.WindowContent === AppCode.MainContent ? AppCode.MainPage : null
        if (current !== window.shownObject) {
            window.shownObject = current
            window.showContent()
        }
    }
    Component.onCompleted: {
        AppCode.WindowContentChanged.connect(window.contentChanged)
        window.contentChanged()
    }

    DialogHost {
        anchors.fill: parent
    }
    ReleaseNotesPopup {}
    WarningDialogView {}
}
