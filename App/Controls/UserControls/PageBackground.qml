import QtQuick
import Vellix

// The picture behind a library page: a book's page, faded far enough under a dark veil
// that tiles, captions and controls in front of it stay readable.
Item {
    id: root
    objectName: "PageBackground"
    property url source
    readonly property bool shown: picture.status === Image.Ready

    Image {
        id: picture
        objectName: "BackgroundImage"
        anchors.fill: parent
        asynchronous: true
        cache: false
        fillMode: Image.PreserveAspectCrop
        source: root.source
        opacity: picture.status === Image.Ready ? 0.18 : 0
        Behavior on opacity { NumberAnimation { duration: 400 } }
    }
    // Darker towards the top, where the titles are.
    Rectangle {
        anchors.fill: parent
        visible: root.shown
        gradient: Gradient {
            GradientStop { position: 0.0; color: Theme.background }
            GradientStop { position: 0.35; color: Theme.backgroundVeil }
            GradientStop { position: 1.0; color: Theme.backgroundVeil }
        }
    }
}
