import QtQuick
import Brimtile.Pages

// The product's name as drawn for it, fitted to a height.
Image {
    id: root
    property real wordmarkHeight: 17.6
    height: wordmarkHeight
    width: implicitWidth > 0 ? wordmarkHeight * implicitWidth / implicitHeight : 0
    fillMode: Image.PreserveAspectFit
    source: Styles.dark ? "qrc:/Brimtile/Pages/brand/wordmark-dark.svg" : "qrc:/Brimtile/Pages/brand/wordmark.svg"
    sourceSize.height: Math.ceil(wordmarkHeight * 3)
    smooth: true
    Accessible.role: Accessible.Graphic
    Accessible.name: "Brimtile"
}
