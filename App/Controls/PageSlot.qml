import QtQuick
import Vellix

// One page of a screen: its decoded image, or the placeholder until it is there.
Item {
    id: slot
    property bool hasPage: false
    property url source: ""
    property real imageOpacity: 1

    Rectangle {
        anchors.fill: parent
        anchors.margins: 1
        visible: slot.hasPage && image.status !== Image.Ready
        color: Theme.surface
    }
    Image {
        id: image
        objectName: "PageImage"
        anchors.fill: parent
        visible: slot.hasPage && slot.source.toString().length > 0
        source: slot.source
        // Decoded for this size already: no cache, no rescaling here.
        cache: false
        asynchronous: false
        smooth: true
        mipmap: true
        fillMode: Image.Stretch
        opacity: slot.imageOpacity
    }
}
