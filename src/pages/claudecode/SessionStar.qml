import QtQuick
import Brimtile.Pages

// The six-spoke star that marks a session, stroked in color with round ends.
Canvas {
    id: root
    property color color: "white"
    property real lineWidth: 1.6
    readonly property var spokes: Kit.sessionStarSpokes(width, height)

    Accessible.ignored: true
    onSpokesChanged: requestPaint()
    onColorChanged: requestPaint()
    onLineWidthChanged: requestPaint()
    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        ctx.strokeStyle = root.color
        ctx.lineWidth = root.lineWidth
        ctx.lineCap = "round"
        ctx.beginPath()
        for (const spoke of root.spokes) {
            ctx.moveTo(spoke.x1, spoke.y1)
            ctx.lineTo(spoke.x2, spoke.y2)
        }
        ctx.stroke()
    }
}
