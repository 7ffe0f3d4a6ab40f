import QtQuick
import Brimtile.Pages

// A stacked bar: parts is a list of { size (percent of the width), color },
// 2 points apart, then the track; clipped to a capsule.
Item {
    id: root
    property var parts: []
    property real gapAbove: 0
    readonly property real barHeight: 5.31
    readonly property var widths: Kit.exampleBarWidths(parts.map(part => part.size), width)

    width: parent ? parent.width : 0
    height: gapAbove + barHeight

    Canvas {
        id: bar
        objectName: "barCanvas"
        y: root.gapAbove
        width: root.width
        height: root.barHeight
        onWidthChanged: requestPaint()
        Connections {
            target: root
            function onWidthsChanged() { bar.requestPaint() }
        }
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            if (width <= 0)
                return
            ctx.beginPath()
            ctx.roundedRect(0, 0, width, height, height / 2, height / 2)
            ctx.clip()
            let x = 0
            for (let i = 0; i < root.parts.length; ++i) {
                ctx.fillStyle = root.parts[i].color
                ctx.fillRect(x, 0, root.widths[i], height)
                x += root.widths[i] + 2
            }
            ctx.fillStyle = Colors.deckTrack
            ctx.fillRect(x, 0, root.widths[root.widths.length - 1], height)
        }
    }
}
