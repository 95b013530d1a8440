pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellix

// The library folders: add one from this computer or a cloud drive, remove one.
ContentManagementPage {
    id: root
    objectName: "ManageContent"

    Rectangle {
        id: backgroundGrid
        objectName: "BackgroundGrid"
        anchors.fill: parent
        color: Theme.background
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Theme.spacingLarge
        spacing: Theme.spacingLarge

        Label {
            id: headerText
            objectName: "HeaderText"
            Layout.fillWidth: true
            font.pixelSize: Theme.fontTitle
            color: Theme.foreground
            elide: Text.ElideRight
            text: qsTrId("ManageContent_Title")
        }

        Label {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            color: Theme.foregroundSecondary
            font.pixelSize: Theme.fontNormal
            text: qsTrId("ManageContent_Desc")
        }

        AddFolderButtons {
            Layout.fillWidth: true
            viewModel: root.ViewModel
        }

        RowLayout {
            objectName: "RefreshProgress"
            Layout.fillWidth: true
            spacing: Theme.margin
            visible: root.ViewModel ? root.ViewModel.IsWorking : false
            BusyIndicator {
                Layout.preferredWidth: Theme.touchTarget
                Layout.preferredHeight: Theme.touchTarget
                running: parent.visible
            }
            Label {
                Layout.fillWidth: true
                color: Theme.foregroundSecondary
                text: qsTrId("ManageContent_Working")
            }
        }

        ListView {
            id: itemsGridView
            objectName: "ItemsGridView"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: Theme.spacing
            model: []
        }
    }
}
