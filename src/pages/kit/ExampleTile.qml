import QtQuick
import Brimtile.Pages

// A miniature deck tile: icon and title on top, the body at the bottom.
// The source shows only on a two-cell tile. Texts are shown as given.
Item {
    id: root
    property string title
    property string icon
    property bool wide: false
    property string source
    default property alias content: body.data
    // The height left to the body under the header, for bodies that fill it.
    readonly property real bodyRoom: inner.height - header.height

    width: wide ? 248 : 118
    height: 118

    TileBackground {
        anchors.fill: parent
    }
    Item {
        id: inner
        anchors.fill: parent
        anchors.margins: 15.34

        Row {
            id: header
            objectName: "tileHeader"
            width: inner.width
            spacing: 4
            MaterialIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 12
                height: 12
                name: root.icon
                color: Colors.deckLabel
            }
            Text {
                id: titleText
                objectName: "tileTitle"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, inner.width - 16 - (sourceText.visible ? sourceText.width + 8 : 0))
                text: root.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 11
                font.weight: Font.DemiBold
                color: Colors.deckLabel
            }
        }
        Text {
            id: sourceText
            objectName: "tileSource"
            anchors.right: parent.right
            anchors.verticalCenter: header.verticalCenter
            visible: root.wide && root.source !== ""
            width: Math.min(implicitWidth, inner.width / 2)
            text: root.source
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 11
            font.weight: Font.Medium
            color: Colors.deckSourceLabel
        }
        Column {
            id: body
            objectName: "tileBody"
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            width: inner.width
        }
    }
}
