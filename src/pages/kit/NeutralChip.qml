import QtQuick
import Brimtile.Pages

// An icon in the secondary colour on a faint square.
Rectangle {
    id: root
    property string icon
    property real size: 28
    width: size
    height: size
    radius: size * 0.28
    color: Styles.quaternaryFill

    MaterialIcon {
        anchors.centerIn: parent
        width: root.size * 0.6
        height: width
        name: root.icon
        color: Styles.secondary
    }
}
