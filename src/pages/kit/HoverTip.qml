import QtQuick
import Brimtile.Pages

// The tool tip of the control it sits in, made only while shown is true
// (bind it to the control's hovered).
Loader {
    id: tip
    property string text
    property bool shown: false

    anchors.fill: parent
    active: shown && text !== ""
    sourceComponent: KitToolTip {
        parent: tip
        visible: true
        text: tip.text
    }
}
