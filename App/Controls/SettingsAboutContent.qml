pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellix

// The about tab: name, version, rights, links, translators, thanks, change log, licences.
SettingsScroller {
    id: root
    required property AboutViewModel vm
    objectName: "SettingsAboutContent"

    component Block: Label {
        id: block
        required property var modelData
        property bool carriageReturn: false
        Layout.fillWidth: true
        Layout.bottomMargin: Theme.spacing
        wrapMode: Text.WordWrap
        textFormat: Text.StyledText
        font.pixelSize: Theme.fontNormal
        color: Theme.foregroundSecondary
        // The key in bold, then a blank or a line break, then the value; both escaped.
        text: "<b>" + root.escapeText(block.modelData.key) + "</b>" + (block.carriageReturn ? "<br>" : " ")
              + root.escapeText(block.modelData.value).replace(/\n/g, "<br>")
    }

    function escapeText(text: string): string {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }

    Label {
        objectName: "VellixLabel"
        Layout.topMargin: Theme.spacingLarge
        font.pixelSize: Theme.fontTitle
        color: Theme.foreground
        text: root.vm.VellixLabel
    }
    Label {
        objectName: "VellixVersion"
        font.pixelSize: Theme.fontNormal
        color: Theme.foregroundSecondary
        text: root.vm.VellixVersion
    }
    Label {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        font.pixelSize: Theme.fontSmall
        color: Theme.foregroundSecondary
        text: qsTrId("About_Rights")
    }

    ColumnLayout {
        objectName: "ContactLinks"
        Layout.topMargin: Theme.spacing
        spacing: 0
        Repeater {
            model: root.vm.ContactLinks
            delegate: Button {
                id: link
                required property var modelData
                flat: true
                Layout.preferredHeight: Theme.touchTarget
                text: link.modelData.label
                palette.buttonText: Theme.accentLight
                Accessible.name: text
                onClicked: root.vm.OpenLink(link.modelData.url)
            }
        }
    }

    SettingsSection { text: qsTrId("About_Translators"); visible: translatorList.count > 0 }
    ColumnLayout {
        objectName: "TranslatorList"
        Layout.fillWidth: true
        spacing: 0
        Repeater {
            id: translatorList
            model: root.vm.TranslatorList
            delegate: Block {}
        }
    }
    RowLayout {
        objectName: "TranslateLink"
        Layout.fillWidth: true
        spacing: Theme.spacingSmall
        Label {
            color: Theme.foregroundSecondary
            font.pixelSize: Theme.fontNormal
            text: "You want Vellix in your language? "
        }
        Button {
            flat: true
            Layout.preferredHeight: Theme.touchTarget
            text: "Help us translate it!"
            palette.buttonText: Theme.accentLight
            Accessible.name: text
            onClicked: root.vm.OpenLink(root.vm.TranslateUrl)
        }
    }

    SettingsSection { text: qsTrId("About_SpecialThanks") }
    ColumnLayout {
        objectName: "SpecialThanksList"
        Layout.fillWidth: true
        spacing: 0
        Repeater {
            model: root.vm.SpecialThanksList
            delegate: Block {}
        }
    }

    SettingsSection { text: qsTrId("About_ChangeLog") }
    ColumnLayout {
        objectName: "ChangeLog"
        Layout.fillWidth: true
        spacing: 0
        Label {
            objectName: "ChangeLogStatus"
            Layout.fillWidth: true
            visible: root.vm.ChangeLogStatus !== AboutViewModel.Loaded
            wrapMode: Text.WordWrap
            color: Theme.foregroundSecondary
            text: root.vm.ChangeLogStatus === AboutViewModel.Loading ? qsTrId("About_ChangeLogLoading")
                                                                      : qsTrId("About_ChangeLogUnavailable")
        }
        Repeater {
            objectName: "ChangeLogEntries"
            model: root.vm.ChangeLog
            delegate: Block { carriageReturn: true }
        }
    }

    SettingsSection { text: qsTrId("About_Libraries") }
    ColumnLayout {
        objectName: "LibrariesList"
        Layout.fillWidth: true
        spacing: 0
        Repeater {
            model: root.vm.LibrariesList
            delegate: Block { carriageReturn: true }
        }
    }

    Item { Layout.preferredHeight: Theme.spacingLarge }
}
