import QtQuick
import QtQuick.Shapes
import Vellix

// One icon of IconPaths: a path on a 24x24 grid, stroked 2 px wide and scaled to the item.
// Shapes rely on multisampling for smooth edges, so the icon renders through a small
// multisampled layer unless the caller turns that off.
Item {
    id: root
    // SVG path data, usually IconPaths.<Name>.
    property string path
    property color color: Theme.foreground
    property color fillColor: "transparent"
    property real strokeWidth: 2
    property bool smoothEdges: true

    implicitWidth: Theme.iconSize
    implicitHeight: Theme.iconSize

    layer.enabled: root.smoothEdges && root.visible
    layer.samples: 4
    layer.smooth: true

    Shape {
        width: 24
        height: 24
        anchors.centerIn: parent
        scale: Math.min(root.width, root.height) / 24
        ShapePath {
            strokeColor: root.color
            strokeWidth: root.strokeWidth
            fillColor: root.fillColor
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg { path: root.path }
        }
    }
}
