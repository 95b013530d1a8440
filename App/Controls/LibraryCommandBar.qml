pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellix

// The command bar of a library page: its primary commands in the bar, the rest in the
// overflow menu. Which commands there are and their states come from the page.
Rectangle {
    id: bar
    objectName: "ActionsBar"
    required property BookListPage page
    // Labels under the icons when there is room for them.
    property bool showLabels: width > 800

    readonly property var icons: ({
        "SelectAllButton": IconPaths.SelectAll,
        "SelectNoneButton": IconPaths.SelectNone,
        "MarkReadButton": IconPaths.MarkRead,
        "MarkunreadButton": IconPaths.MarkUnread,
        "FavoriteButton": IconPaths.Favorite,
        "PinButton": IconPaths.Pin,
        "OfflineButton": IconPaths.AvailableOffline,
        "OnlineButton": IconPaths.OnlineOnly,
        "HideButton": IconPaths.Hide,
        "ShowButton": IconPaths.Unhide,
        "SelectionButton": IconPaths.ToggleSelection,
        "OpenStandaloneFile": IconPaths.File,
        "RefreshLibrary": IconPaths.RetryDownload,
        "PartialRefreshLibrary": IconPaths.RetryDownload,
        "SetAsBackgroundButton": IconPaths.BookStack,
        "UnsetBackgroundButton": IconPaths.BookStack,
        "KidsCornerButton": IconPaths.Home
    })

    function stateOf(name: string): var {
        const states = bar.page ? bar.page.CommandStates : null
        return states && states[name] ? states[name] : ({ "shown": false, "primary": false, "checked": false, "enabled": true, "label": "" })
    }
    function isSeparator(name: string): bool { return name.endsWith("Separator") }

    color: Theme.chromeBackground
    implicitHeight: bar.page && bar.page.ActionsBarCompact ? (bar.showLabels ? 64 : Theme.touchTarget + 8)
                                                          : Theme.touchTarget

    RowLayout {
        anchors.fill: parent
        anchors.rightMargin: Theme.spacingSmall
        spacing: 0

        Item { Layout.fillWidth: true }

        Repeater {
            model: bar.page ? bar.page.AllCommands : []
            delegate: Item {
                id: slot
                required property string modelData
                readonly property var state: bar.stateOf(slot.modelData)
                readonly property bool separator: bar.isSeparator(slot.modelData)
                visible: slot.state.shown && slot.state.primary && bar.page.ActionsBarCompact
                Layout.preferredWidth: slot.separator ? 13 : (bar.showLabels ? 88 : Theme.touchTarget + 4)
                Layout.fillHeight: true

                ToolSeparator {
                    objectName: slot.separator ? slot.modelData : ""
                    anchors.centerIn: parent
                    visible: slot.separator
                }

                ToolButton {
                    id: button
                    objectName: slot.separator ? "" : slot.modelData
                    anchors.fill: parent
                    visible: !slot.separator
                    enabled: slot.state.enabled
                    checkable: false
                    highlighted: slot.state.checked
                    Accessible.name: slot.state.label
                    Accessible.role: Accessible.Button
                    ToolTip.visible: hovered && !bar.showLabels
                    ToolTip.delay: 500
                    ToolTip.text: slot.state.label
                    onClicked: bar.page.CommandClicked(slot.modelData)
                    contentItem: ColumnLayout {
                        spacing: 2
                        VectorIcon {
                            Layout.alignment: Qt.AlignHCenter
                            Layout.preferredWidth: 20
                            Layout.preferredHeight: 20
                            path: bar.icons[slot.modelData] || IconPaths.QuestionMarkInCircle
                            color: slot.state.checked ? Theme.accentLight : Theme.foreground
                        }
                        Label {
                            Layout.fillWidth: true
                            visible: bar.showLabels
                            horizontalAlignment: Text.AlignHCenter
                            // Longer labels ("Unpin from Start") take a second line.
                            wrapMode: Text.WordWrap
                            maximumLineCount: 2
                            lineHeight: 0.9
                            elide: Text.ElideRight
                            font.pixelSize: Theme.fontSmall
                            color: slot.state.checked ? Theme.accentLight : Theme.foregroundSecondary
                            text: slot.state.label
                        }
                    }
                    background: Rectangle {
                        color: button.pressed ? Theme.surfacePressed : (button.hovered ? Theme.surfaceHover : "transparent")
                        radius: 2
                    }
                }
            }
        }

        ToolButton {
            id: moreButton
            objectName: "MoreButton"
            Layout.preferredWidth: Theme.touchTarget
            Layout.fillHeight: true
            visible: bar.overflowItems.length > 0
            Accessible.name: qsTrId("Appbar_More")
            // Not over the menu it opens.
            ToolTip.visible: hovered && !overflow.visible
            ToolTip.delay: 500
            ToolTip.text: qsTrId("Appbar_More")
            onClicked: overflow.popup(moreButton, moreButton.width - overflow.width, -overflow.implicitHeight)
            contentItem: Label {
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: Theme.fontLarge
                color: Theme.foreground
                text: "\u2026"
            }
        }
    }

    // The shown commands of the overflow; in the minimal bar, the primary ones too.
    readonly property var overflowItems: {
        if (!bar.page)
            return []
        const states = bar.page.CommandStates
        const names = bar.page.ActionsBarCompact ? bar.page.SecondaryCommands
                                                 : bar.page.PrimaryCommands.concat(bar.page.SecondaryCommands)
        const items = []
        for (const name of names) {
            const state = states[name]
            if (state && state.shown && !bar.isSeparator(name))
                items.push({ "name": name, "label": state.label, "isChecked": state.checked })
        }
        return items
    }

    Menu {
        id: overflow
        objectName: "OverflowMenu"
        Instantiator {
            model: bar.overflowItems
            delegate: MenuItem {
                id: entry
                required property var modelData
                objectName: "Overflow_" + entry.modelData.name
                text: entry.modelData.label
                checkable: entry.modelData.isChecked
                checked: entry.modelData.isChecked
                onTriggered: bar.page.CommandClicked(entry.modelData.name)
            }
            onObjectAdded: (index, object) => overflow.insertItem(index, object)
            onObjectRemoved: (index, object) => overflow.removeItem(object)
        }
    }
}
