import QtQuick
import Brimtile.Pages

// A small line under a tile's value. A text wider than the line is set
// smaller, down to 9 pixels, before it is shortened.
Text {
    width: parent ? parent.width : implicitWidth
    topPadding: 4.13
    textFormat: Text.PlainText
    elide: Text.ElideRight
    maximumLineCount: 1
    fontSizeMode: Text.HorizontalFit
    minimumPixelSize: 9
    font.pixelSize: 11
    font.weight: Font.Medium
    color: Colors.deckLabel
}
