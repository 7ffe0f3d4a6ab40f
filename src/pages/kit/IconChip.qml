import QtQuick
import Brimtile.Pages

// A white icon on a square of colour.
Rectangle {
    id: root
    property string icon
    property real size: 28
    width: size
    height: size

    MaterialIcon {
        anchors.centerIn: parent
        width: root.size * 0.64
        height: width
        name: root.icon
        color: "white"
    }
}
