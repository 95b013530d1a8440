pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Vellix

// What the library shows before the user added a folder, with the ways to add one.
Item {
    id: root
    objectName: "EmptyLibrary"
    // The flows of the add buttons; without it the panel only tells.
    property ManageContentViewModel viewModel: null

    Column {
        id: wrapper
        objectName: "Wrapper"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 560)
        spacing: Theme.margin

        VectorIcon {
            objectName: "EmptyImage"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 72
            height: 72
            path: IconPaths.EmptyLibrary
            color: Theme.foregroundSecondary
        }
        Label {
            objectName: "Title"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            font.pixelSize: 26
            color: Theme.foreground
            text: qsTrId("EmptyLibrary_Title")
        }
        Label {
            objectName: "Subtitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            color: Theme.foregroundSecondary
            text: qsTrId("EmptyLibrary_Desc")
        }
        Item { width: 1; height: Theme.spacing }
        AddFolderButtons {
            width: parent.width
            stacked: true
            visible: root.viewModel !== null
            viewModel: root.viewModel
        }
    }
}
