import QtQuick
import Brimtile.Pages

// One deck button drawn as the deck shows it, at rest or pressed. draft
// holds label, usesEmoji, glyph, emoji, color and kind; the label and the
// emoji are shown as plain text.
Item {
    id: root
    property var draft: ({})
    property bool pressed: false

    readonly property string colorName: draft.color !== undefined ? draft.color : ""
    readonly property string label: (draft.label !== undefined ? draft.label : "").trim()
    readonly property string emoji: Kit.normalizedEmoji(draft.emoji !== undefined ? draft.emoji : "")
    readonly property bool isKeepAwake: draft.kind === "keepAwake"
    readonly property color tint: {
        if (pressed)
            return colorName === "yellow" ? Qt.rgba(28 / 255, 28 / 255, 30 / 255, 1) : "white"
        return colorName === "gray" ? Qt.rgba(199 / 255, 199 / 255, 204 / 255, 1) : Colors.color(colorName)
    }
    readonly property color inkColor: pressed ? Qt.rgba(28 / 255, 28 / 255, 30 / 255, 1) : "white"

    width: 118
    height: 118

    TileBackground {
        anchors.fill: parent
        pressed: root.pressed
    }
    Item {
        id: inner
        anchors.fill: parent
        anchors.margins: 15.34

        Rectangle {
            id: chip
            objectName: "tileChip"
            width: 40.12
            height: 40.12
            radius: 11.8
            color: {
                const c = Colors.color(root.colorName)
                return Qt.rgba(c.r, c.g, c.b, root.pressed ? 1 : 0.2)
            }
            MaterialIcon {
                objectName: "tileGlyph"
                visible: !root.draft.usesEmoji
                anchors.centerIn: parent
                width: 26.4792
                height: 26.4792
                name: root.draft.glyph !== undefined ? root.draft.glyph : ""
                color: root.tint
            }
            Text {
                objectName: "tileEmoji"
                visible: !!root.draft.usesEmoji
                anchors.centerIn: parent
                text: root.emoji !== "" ? root.emoji : "🙂"
                opacity: root.emoji !== "" ? 1 : 0.35
                textFormat: Text.PlainText
                font.pixelSize: 22
            }
        }
        Column {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            Text {
                objectName: "tileName"
                width: parent.width
                text: root.label !== "" ? root.label : qsTr("Nome")
                opacity: root.label !== "" ? 1 : 0.45
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                lineHeight: 1
                font.pixelSize: 11
                font.weight: Font.DemiBold
                color: root.inkColor
            }
            Text {
                objectName: "tileState"
                visible: root.isKeepAwake
                width: parent.width
                text: root.pressed ? qsTr("Ligado") : qsTr("Desligado")
                textFormat: Text.PlainText
                maximumLineCount: 1
                elide: Text.ElideRight
                font.pixelSize: 11
                font.weight: Font.Medium
                color: root.pressed ? Qt.rgba(28 / 255, 28 / 255, 30 / 255, 0.62) : Qt.rgba(1, 1, 1, 0.65)
            }
        }
    }
}
