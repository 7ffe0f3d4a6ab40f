import QtQuick
import Brimtile.Pages

// A row of example tiles on the deck's backdrop, with a caption under it.
Column {
    id: root
    property string caption
    default property alias content: tiles.data
    spacing: 6

    Item {
        objectName: "strip"
        width: root.width
        height: tiles.implicitHeight + 28
        // Tiles that do not fit end at the backdrop's edge rather than
        // running, white on white, over the page.
        clip: true
        Accessible.role: Accessible.Graphic
        Accessible.name: qsTr("Exemplo de como fica no deck")

        DeckStage {
            anchors.fill: parent
        }
        Row {
            id: tiles
            x: 14
            y: 14
            spacing: 12
        }
    }
    Text {
        objectName: "stripCaption"
        leftPadding: 2
        width: root.width
        text: root.caption
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 11
        color: Styles.secondary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
