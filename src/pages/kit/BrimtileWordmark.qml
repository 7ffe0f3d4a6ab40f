import QtQuick
import Brimtile.Pages

// The product's name as drawn for it, fitted to a height.
SvgImage {
    id: root
    property real wordmarkHeight: 17.6
    height: wordmarkHeight
    width: implicitHeight > 0 ? wordmarkHeight * implicitWidth / implicitHeight : 0
    source: Styles.dark ? ":/Brimtile/Pages/brand/wordmark-dark.svg" : ":/Brimtile/Pages/brand/wordmark.svg"
    Accessible.role: Accessible.Graphic
    Accessible.name: "Brimtile"
}
