import QtQuick
import Brimtile.Pages

// A big number with an optional unit on its baseline: 1 point apart for a
// unit that starts with "%", 4 otherwise.
Item {
    id: root
    property string value
    property string unit
    readonly property real unitGap: unit.startsWith("%") ? 1 : 4

    implicitWidth: valueText.implicitWidth + (unit !== "" ? unitGap + unitText.implicitWidth : 0)
    implicitHeight: valueText.implicitHeight
    width: implicitWidth
    height: implicitHeight

    Text {
        id: valueText
        objectName: "bigValue"
        text: root.value
        textFormat: Text.PlainText
        font.pixelSize: 34
        font.weight: Font.DemiBold
        font.letterSpacing: -0.5
        color: "white"
    }
    Text {
        id: unitText
        objectName: "bigUnit"
        visible: root.unit !== ""
        x: valueText.implicitWidth + root.unitGap
        anchors.baseline: valueText.baseline
        text: root.unit
        textFormat: Text.PlainText
        font.pixelSize: 15
        font.weight: Font.DemiBold
        color: Colors.deckLabel
    }
}
