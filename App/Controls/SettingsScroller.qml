import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellix

// The scrolling column of one settings tab, at a readable width.
ScrollView {
    id: scroller
    default property alias content: column.data
    property int maxWidth: 720
    clip: true
    contentWidth: availableWidth

    ColumnLayout {
        id: column
        objectName: "FlyoutContent"
        x: Theme.margin * 2
        width: Math.min(scroller.availableWidth - Theme.margin * 4, scroller.maxWidth)
        spacing: Theme.spacingSmall

        Item { Layout.preferredHeight: Theme.spacing }
    }
}
