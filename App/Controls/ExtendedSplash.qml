pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Vellix

// The splash page: the application's image, a busy ring and the migration's progress text.
Rectangle {
    id: root
    required property ExtendedSplashCode splash
    objectName: "ExtendedSplash"
    color: "#C41E3A"

    Image {
        id: extendedSplashImage
        objectName: "extendedSplashImage"
        anchors.centerIn: parent
        width: 320
        height: 160
        sourceSize.width: 320
        sourceSize.height: 160
        source: "qrc:/qt/qml/Vellix/Assets/SplashScreen.svg"
        visible: root.splash ? root.splash.ImageVisible : false
        // A missing image must not keep the window hidden.
        onStatusChanged: {
            if (root.splash && (status === Image.Ready || status === Image.Error))
                root.splash.extendedSplashImage_ImageOpened()
        }
        Component.onCompleted: {
            if (root.splash && (status === Image.Ready || status === Image.Error))
                root.splash.extendedSplashImage_ImageOpened()
        }
    }

    BusyIndicator {
        id: splashProgressRing
        objectName: "splashProgressRing"
        anchors.top: extendedSplashImage.bottom
        anchors.topMargin: 24
        anchors.horizontalCenter: parent.horizontalCenter
        running: visible
        visible: root.splash ? root.splash.ProgressRingVisible : false
    }

    Label {
        id: subtitle
        objectName: "Subtitle"
        anchors.top: splashProgressRing.bottom
        anchors.topMargin: 16
        anchors.horizontalCenter: parent.horizontalCenter
        color: "white"
        font.pixelSize: 16
        text: root.splash ? root.splash.Subtitle : ""
        visible: root.splash ? root.splash.SubtitleVisible : false
    }
}
