pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Vellix

// The context menu of the selected tiles, built by the page.
Menu {
    id: menu
    objectName: "ContextMenu"
    required property BookListPage page

    Instantiator {
        model: menu.page ? menu.page.ContextMenuCommands : []
        delegate: MenuItem {
            id: entry
            required property var modelData
            objectName: entry.modelData.separator ? "" : "Context_" + entry.modelData.key
            text: entry.modelData.separator ? "" : entry.modelData.label
            enabled: !entry.modelData.separator
            height: entry.modelData.separator ? 9 : implicitHeight
            onTriggered: menu.page.ContextCommandChosen(entry.modelData.key)
            Rectangle {
                visible: entry.modelData.separator
                anchors.centerIn: parent
                width: parent.width - 2 * Theme.margin
                height: 1
                color: Theme.separator
            }
        }
        onObjectAdded: (index, object) => menu.insertItem(index, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
}
