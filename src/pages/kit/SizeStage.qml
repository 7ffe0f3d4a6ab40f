import QtQuick
import QtQuick.Controls.Basic
import Brimtile.Pages

// Chooses how many cells a thing takes on the deck, with both sizes shown
// side by side and scaled to the width. one and two draw the previews; span
// is the chosen count, and a click reports its option with edited(n).
Item {
    id: root
    property int span: 1
    property Component one
    property Component two
    signal edited(int span)

    readonly property var preview: Kit.sizeStagePreview(width)

    width: parent ? parent.width : 0
    implicitHeight: content.implicitHeight + 24
    height: implicitHeight

    DeckStage {
        anchors.fill: parent
    }
    Column {
        id: content
        x: 12
        y: 12
        width: root.width - 24
        spacing: 10

        Item {
            id: area
            objectName: "previewArea"
            anchors.horizontalCenter: parent.horizontalCenter
            width: root.preview.width
            height: root.preview.height

            Row {
                objectName: "options"
                spacing: 20
                transform: Scale { xScale: root.preview.scale; yScale: root.preview.scale }

                Repeater {
                    model: 2
                    delegate: AbstractButton {
                        id: option
                        required property int index
                        readonly property int cells: index + 1
                        readonly property bool isSelected: cells === root.span
                        objectName: "option" + cells
                        width: cells === 1 ? 118 : 248
                        height: 118
                        focusPolicy: Qt.StrongFocus
                        onClicked: root.edited(cells)

                        Accessible.role: Accessible.Button
                        Accessible.name: cells === 1 ? qsTr("Usar 1 casa ao adicionar ao deck")
                                                     : qsTr("Usar 2 casas ao adicionar ao deck")
                        Accessible.selected: isSelected
                        Accessible.selectable: true
                        Accessible.onPressAction: clicked()

                        contentItem: Item {
                            opacity: option.isSelected ? 1 : 0.45
                            Loader {
                                sourceComponent: option.cells === 1 ? root.one : root.two
                                Accessible.ignored: true
                            }
                            Rectangle {
                                objectName: "optionBorder"
                                anchors.fill: parent
                                radius: 26.786
                                color: "transparent"
                                border.color: "white"
                                border.width: option.isSelected ? 2 : 0
                            }
                        }
                        background: Rectangle {
                            anchors.fill: parent
                            anchors.margins: -4
                            radius: 30
                            color: "transparent"
                            border.width: option.visualFocus ? 2 : 0
                            border.color: Colors.accentViolet
                        }
                    }
                }
            }
        }
        Text {
            objectName: "sizeCaption"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.span === 1 ? qsTr("Ao adicionar ao deck: 1 casa") : qsTr("Ao adicionar ao deck: 2 casas")
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: Colors.deckLabel
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
