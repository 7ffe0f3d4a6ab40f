import QtQuick
import Brimtile.Pages

// A page's title and what the page is for.
Column {
    id: root
    property string title
    property string about
    spacing: 2
    bottomPadding: 2

    Text {
        objectName: "heroTitle"
        width: root.width
        text: root.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 26
        font.bold: true
        font.letterSpacing: -0.4
        color: Styles.primary
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Text {
        objectName: "heroAbout"
        width: root.width
        visible: root.about !== ""
        text: root.about
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 13
        color: Styles.secondary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
