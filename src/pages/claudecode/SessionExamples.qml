import QtQuick
import QtQuick.Layouts
import Brimtile.Pages

// The Claude Code sessions widget as the deck draws it, with sample
// sessions, at one and at two cells (only: 1 or 2 draws that tile alone).
Row {
    id: root
    property int only: 0
    readonly property var cells: Kit.exampleCells(only)

    spacing: 12

    ExampleTile {
        id: narrow
        objectName: "sessionsOneCell"
        visible: root.cells.includes(1)
        title: qsTr("Sessões")
        icon: "monitor_heart"

        ColumnLayout {
            width: parent.width
            height: narrow.bodyRoom
            spacing: 0

            SessionStar {
                objectName: "oneCellStar"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 2
                Layout.preferredWidth: 30
                Layout.preferredHeight: 30
                color: Colors.deckYellow
                lineWidth: 3
            }
            Item { Layout.fillHeight: true }
            Text {
                objectName: "oneCellState"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: qsTr("Esperando você")
                textFormat: Text.PlainText
                maximumLineCount: 1
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 10
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: "white"
            }
            ExampleSmall {
                objectName: "oneCellProjects"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: "brimtile +1"
            }
        }
    }

    ExampleTile {
        id: wide
        objectName: "sessionsTwoCell"
        visible: root.cells.includes(2)
        title: qsTr("Sessões do Claude Code")
        icon: "monitor_heart"
        wide: true

        Column {
            width: parent.width
            height: wide.bodyRoom
            topPadding: 6

            Repeater {
                model: [
                    { project: "brimtile", state: qsTr("Esperando você"), color: Colors.deckYellow },
                    { project: "site", state: qsTr("Executando"), color: Colors.deckOrange },
                ]
                delegate: RowLayout {
                    id: session
                    required property var modelData
                    required property int index
                    objectName: "sessionRow" + index
                    width: parent.width
                    height: (wide.bodyRoom - 6) / 2
                    spacing: 6

                    SessionStar {
                        objectName: "sessionStar"
                        Layout.preferredWidth: 14
                        Layout.preferredHeight: 14
                        color: session.modelData.color
                        lineWidth: 1.6
                    }
                    Text {
                        objectName: "sessionProject"
                        Layout.fillWidth: true
                        text: session.modelData.project
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 12
                        font.weight: Font.Medium
                        color: "white"
                    }
                    Text {
                        objectName: "sessionState"
                        // At least 8 points after the project name.
                        Layout.leftMargin: 2
                        text: session.modelData.state
                        textFormat: Text.PlainText
                        maximumLineCount: 1
                        font.pixelSize: 12
                        font.weight: Font.Medium
                        color: Colors.deckLabel
                    }
                }
            }
        }
    }
}
