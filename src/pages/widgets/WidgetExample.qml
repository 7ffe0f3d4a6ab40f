import QtQuick
import QtQuick.Layouts
import Brimtile.Pages

// The body of a statistic widget's example tile, drawn from the card
// model's example: a column of big number, small line, bar and legend, or a
// bottom-aligned row of the number (or the network rows) and a chart.
Item {
    id: root
    property var example: ({})
    readonly property var sampleSeries: [18, 26, 22, 34, 28, 40, 31, 24, 36, 48, 38, 30, 42, 33, 23]
    readonly property bool isRow: example.layout === "row"
    readonly property bool hasRows: (example.rows || []).length > 0

    width: parent ? parent.width : 0
    implicitHeight: isRow ? rowLayout.implicitHeight : column.implicitHeight
    height: implicitHeight

    Column {
        id: column
        objectName: "exampleColumn"
        visible: !root.isRow
        width: root.width

        ExampleBig { objectName: "exampleBig"; value: root.example.value || ""; unit: root.example.unit || "" }
        ExampleSmall { objectName: "exampleSmall"; visible: text !== ""; text: root.example.small || "" }
        ExampleBar {
            objectName: "exampleBar"
            visible: parts.length > 0
            gapAbove: 8.26
            parts: root.example.bar || []
        }
        Row {
            objectName: "exampleLegend"
            visible: (root.example.legend || []).length > 0
            topPadding: 7
            spacing: 9
            Repeater {
                model: root.example.legend || []
                delegate: Row {
                    required property var modelData
                    spacing: 5
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 7
                        height: 7
                        radius: 3.5
                        color: modelData.color
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.label
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        color: Colors.deckLabel
                    }
                }
            }
        }
    }

    RowLayout {
        id: rowLayout
        objectName: "exampleRow"
        visible: root.isRow
        width: root.width
        spacing: 0

        ExampleBig {
            objectName: "rowBig"
            visible: !root.hasRows
            Layout.alignment: Qt.AlignBottom
            value: root.example.value || ""
            unit: root.example.unit || ""
        }
        Column {
            objectName: "networkRows"
            visible: root.hasRows
            Layout.alignment: Qt.AlignBottom
            spacing: 3
            Repeater {
                model: root.example.rows || []
                delegate: Row {
                    required property var modelData
                    required property int index
                    spacing: 4
                    Text {
                        text: modelData.arrow
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        font.weight: Font.Medium
                        color: Colors.deckLabel
                    }
                    Text {
                        objectName: "networkValue" + index
                        text: modelData.text
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: "white"
                    }
                }
            }
        }
        // The chart takes its holder's width (a layout does not size it).
        Item {
            visible: root.example.chart === true
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignBottom
            implicitHeight: chart.height
            ExampleChart {
                id: chart
                objectName: "exampleChart"
                points: root.sampleSeries
                hasSecond: root.example.hasSecond === true
            }
        }
    }
}
