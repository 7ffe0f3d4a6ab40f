import QtQuick
import Brimtile.Pages

// A small line under a tile's value.
Text {
    width: parent ? parent.width : implicitWidth
    topPadding: 4.13
    textFormat: Text.PlainText
    elide: Text.ElideRight
    maximumLineCount: 1
    font.pixelSize: 11
    font.weight: Font.Medium
    color: Colors.deckLabel
}
