pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Vellix

// Stands in for a page that is not built yet: its name, and what it was given.
BasePage {
    id: root
    objectName: "PlaceholderPage"

    Column {
        anchors.centerIn: parent
        spacing: 12
        visible: !emptyLibrary.visible

        Label {
            objectName: "PlaceholderTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            font.pixelSize: 28
            color: "white"
            text: root.PageType
        }
        Label {
            objectName: "PlaceholderParameter"
            anchors.horizontalCenter: parent.horizontalCenter
            color: "#c0c0c0"
            text: root.NavigationParameterText
            visible: text.length > 0
        }
    }

    EmptyLibrary {
        id: emptyLibrary
        anchors.fill: parent
        visible: root.PageType === "Shelf" && AppCode.IsLibraryEmpty
    }
}
