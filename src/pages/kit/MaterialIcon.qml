import QtQuick
import QtQuick.Window
import Brimtile.Pages

// One icon of the catalogue, tinted in color and stretched to the frame it
// is given. A name the catalogue does not hold, or one that is not a plain
// icon name, leaves the frame empty.
Item {
    id: root
    property string name
    property color color: Styles.primary

    Accessible.ignored: true

    Image {
        id: image
        objectName: "iconImage"
        anchors.fill: parent
        source: Kit.iconSource(root.name, root.color)
        readonly property real ratio: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
        sourceSize: Qt.size(Math.max(1, Math.ceil(root.width * ratio)), Math.max(1, Math.ceil(root.height * ratio)))
        // The provider keeps the parsed files; a name that failed is asked
        // for again on the next drawing.
        cache: false
        smooth: true
        visible: source != ""
    }
}
