import QtQuick
import QtQuick.Shapes
import Vellix

// The progress arc; its geometry comes from PartialCircleCode.
PartialCircleCode {
    id: root
    objectName: "LayoutRoot"
    implicitWidth: Radius * 2
    implicitHeight: Radius * 2
    strokeColor: Theme.accent
    strokeThickness: 4

    Shape {
        anchors.fill: parent
        layer.enabled: true
        layer.samples: 4
        ShapePath {
            objectName: "ThePath"
            strokeColor: root.StrokeColor
            strokeWidth: root.StrokeThickness
            fillColor: "transparent"
            capStyle: ShapePath.FlatCap
            startX: root.StartPoint.x
            startY: root.StartPoint.y
            PathArc {
                objectName: "Whatup"
                x: root.EndPoint.x
                y: root.EndPoint.y
                radiusX: root.Radius
                radiusY: root.Radius
                useLargeArc: root.IsLarge
                direction: PathArc.Clockwise
            }
        }
    }
}
