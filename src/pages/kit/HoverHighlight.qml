import QtQuick
import Brimtile.Pages

// Put inside a list row: a faint rounded highlight behind the row while the
// pointer is over it, reaching 8 points past its sides.
Item {
    id: root
    readonly property alias isHovered: hover.hovered
    anchors.fill: parent
    z: -1

    HoverHandler {
        id: hover
    }
    Rectangle {
        objectName: "hoverFill"
        x: -8
        width: parent.width + 16
        height: parent.height
        radius: 8
        color: Styles.primaryAt(root.isHovered ? 0.06 : 0)
    }
}
