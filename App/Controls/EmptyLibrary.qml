pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Vellix

// What the library shows before the user added a folder.
Item {
    id: root
    objectName: "EmptyLibrary"

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 520)
        spacing: 12

        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            font.pixelSize: 26
            color: Theme.foreground
            text: qsTrId("EmptyLibrary_Title")
        }
        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            color: Theme.foregroundSecondary
            text: qsTrId("EmptyLibrary_Desc")
        }
    }
}
