pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

ApplicationWindow {
    id: window
    width: 1024
    height: 720
    visible: true
    title: qsTr("Vellix")

    Item {
        id: content
        anchors.fill: parent
    }
}
