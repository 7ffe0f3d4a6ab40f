import QtQuick
import Brimtile.Pages

// The limits preview that the page gives (limits, a component) beside the
// sessions preview, on the deck's backdrop, scaled so that the four tiles
// of both widgets fill the width.
ExamplesStrip {
    id: root
    property Component limits

    caption: qsTr("Exemplo de como fica no deck, em 1 e 2 casas.")

    Item {
        id: canvas
        objectName: "bannerCanvas"
        readonly property var fit: Kit.bannerCanvas(root.width - 28)
        width: fit.width
        height: fit.height

        Row {
            objectName: "bannerRow"
            spacing: 12
            transform: Scale { xScale: canvas.fit.scale; yScale: canvas.fit.scale }

            Loader { sourceComponent: root.limits }
            SessionExamples {}
        }
    }
}
