import QtQuick
import Brimtile.Pages

// A big number with an optional unit on its baseline: 1 point apart for a
// unit that starts with "%", 4 otherwise. The row stays on one line; where
// it is wider than the room its holder gives (a one-cell tile is narrow),
// number and unit are set smaller together so that both stay inside.
Item {
    id: root
    property string value
    property string unit
    // The widest the row may be: its holder's width (none: no limit).
    property real room: parent ? parent.width : 0
    readonly property real unitGap: unit.startsWith("%") ? 1 : 4
    // The row's width at the full sizes.
    readonly property real naturalWidth: valueMetrics.advanceWidth
                                         + (unit !== "" ? unitGap + unitMetrics.advanceWidth : 0)
    // 1, or the share of the full sizes that fits the room.
    readonly property real fit: room > 0 && naturalWidth > room ? room / naturalWidth : 1

    implicitWidth: valueText.implicitWidth + (unit !== "" ? unitGap + unitText.implicitWidth : 0)
    implicitHeight: valueText.implicitHeight
    width: implicitWidth
    height: implicitHeight

    TextMetrics {
        id: valueMetrics
        text: root.value
        font.pixelSize: 34
        font.weight: Font.DemiBold
        font.letterSpacing: -0.5
    }
    TextMetrics {
        id: unitMetrics
        text: root.unit
        font.pixelSize: 15
        font.weight: Font.DemiBold
    }
    Text {
        id: valueText
        objectName: "bigValue"
        text: root.value
        textFormat: Text.PlainText
        font.pixelSize: Math.floor(34 * root.fit)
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
        font.pixelSize: Math.floor(15 * root.fit)
        font.weight: Font.DemiBold
        color: Colors.deckLabel
    }
}
