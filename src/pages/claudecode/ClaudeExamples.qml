import QtQuick
import QtQuick.Layouts
import Brimtile.Pages

// The Claude Code widget as the deck draws it, at one and at two cells
// (only: 1 or 2 draws that tile alone, 0 or any other number both). rows
// are the limit lines, { id, short, icon, kind ("text" or "percent"),
// value }; lines names those shown, in the order of rows; the first of
// accounts names the account; yellow and red colour the bars.
Row {
    id: root
    property var rows: []
    property var accounts: []
    property var lines: []
    property int yellow: 50
    property int red: 80
    property int only: 0

    readonly property var shownRows: Kit.claudeShownRows(rows, lines)
    readonly property string account: Kit.claudeAccountText(accounts)
    readonly property var cells: Kit.exampleCells(only)
    readonly property var first: shownRows.length > 0 ? shownRows[0] : null

    spacing: 12

    ExampleTile {
        id: narrow
        objectName: "claudeOneCell"
        visible: root.cells.includes(1)
        title: root.first ? root.first.short : "Claude Code"
        icon: root.first ? root.first.icon : "terminal"

        // A text line: the model and the project, then the account.
        Column {
            objectName: "oneCellText"
            visible: root.first !== null && root.first.kind === "text"
            width: parent.width
            spacing: 4
            Repeater {
                model: ["Opus 5.5", "brimtile · main"]
                delegate: Text {
                    required property string modelData
                    width: parent.width
                    text: modelData
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 12
                    font.weight: Font.Medium
                    color: "white"
                }
            }
            ExampleSmall { objectName: "oneCellAccount"; text: root.account }
        }
        // A percentage: the number, the account and a bar in its level colour.
        Column {
            objectName: "oneCellPercent"
            visible: root.first !== null && root.first.kind !== "text"
            width: parent.width
            ExampleBig { objectName: "oneCellValue"; value: root.first ? Kit.wholeNumber(root.first.value) : ""; unit: "%" }
            ExampleSmall { objectName: "oneCellAccount"; text: root.account }
            ExampleBar {
                objectName: "oneCellBar"
                gapAbove: 8.26
                parts: root.first ? [{ size: root.first.value, color: Kit.levelColor(root.first.value, root.yellow, root.red) }] : []
            }
        }
        // No line: only the account, at the bottom.
        ExampleSmall { objectName: "oneCellAccountOnly"; visible: root.first === null; text: root.account }
    }

    ExampleTile {
        id: wide
        objectName: "claudeTwoCell"
        visible: root.cells.includes(2)
        title: "Claude Code"
        icon: "terminal"
        wide: true
        source: root.account

        Column {
            objectName: "twoCellRows"
            width: parent.width
            height: wide.bodyRoom
            topPadding: 6

            Repeater {
                model: root.shownRows
                delegate: RowLayout {
                    id: line
                    required property var modelData
                    required property int index
                    readonly property bool isText: modelData.kind === "text"
                    objectName: "twoCellRow" + index
                    width: parent.width
                    height: (wide.bodyRoom - 6) / root.shownRows.length
                    spacing: 7

                    Text {
                        objectName: "rowShort"
                        Layout.preferredWidth: 58
                        Layout.maximumWidth: 58
                        text: line.modelData.short
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 12
                        font.weight: Font.Medium
                        color: Colors.deckLabel
                    }
                    Text {
                        objectName: "rowModel"
                        visible: line.isText
                        Layout.fillWidth: true
                        text: "Opus 5.5 · xhigh"
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 12
                        font.weight: Font.Medium
                        color: "white"
                    }
                    Text {
                        objectName: "rowPercent"
                        visible: !line.isText
                        Layout.preferredWidth: 32
                        Layout.maximumWidth: 32
                        horizontalAlignment: Text.AlignRight
                        text: Kit.wholeNumber(line.modelData.value) + "%"
                        textFormat: Text.PlainText
                        maximumLineCount: 1
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        color: "white"
                    }
                    // The bar takes its holder's width (a layout does not size it).
                    Item {
                        visible: !line.isText
                        Layout.fillWidth: true
                        implicitHeight: rowBar.height
                        ExampleBar {
                            id: rowBar
                            objectName: "rowBar"
                            parts: [{ size: line.modelData.value, color: Kit.levelColor(line.modelData.value, root.yellow, root.red) }]
                        }
                    }
                }
            }
        }
    }
}
