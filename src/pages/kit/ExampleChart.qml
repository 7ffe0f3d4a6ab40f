import QtQuick
import Brimtile.Pages

// A sparkline of values on a 0-60 scale: the area under it, a white line
// and, with hasSecond, a lower line at 35 % of each value. Not clipped.
Item {
    id: root
    property var points: []
    property bool hasSecond: false
    readonly property real chartHeight: 35.4
    readonly property real chartWidth: Math.max(0, width - 14.16)
    readonly property var line: Kit.exampleChartPoints(points, chartWidth, chartHeight)
    readonly property var secondLine: Kit.exampleChartPoints(points.map(value => value * 0.35), chartWidth, chartHeight)

    width: parent ? parent.width : 0
    height: chartHeight

    onLineChanged: chart.requestPaint()
    onHasSecondChanged: chart.requestPaint()

    Canvas {
        id: chart
        objectName: "chartCanvas"
        // Room around the box for values outside the scale and the pen.
        readonly property real margin: 40
        x: 14.16 - margin
        y: -margin
        width: root.chartWidth + 2 * margin
        height: root.chartHeight + 2 * margin
        onWidthChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const pts = root.line
            if (pts.length < 2)
                return
            ctx.translate(margin, margin)
            const path = (list) => {
                ctx.beginPath()
                ctx.moveTo(list[0].x, list[0].y)
                for (let i = 1; i < list.length; ++i)
                    ctx.lineTo(list[i].x, list[i].y)
            }
            path(pts)
            ctx.lineTo(root.chartWidth, root.chartHeight)
            ctx.lineTo(0, root.chartHeight)
            ctx.closePath()
            ctx.fillStyle = Qt.rgba(1, 1, 1, 0.12)
            ctx.fill()
            ctx.lineWidth = 2
            ctx.lineJoin = "round"
            ctx.lineCap = "butt"
            path(pts)
            ctx.strokeStyle = "white"
            ctx.stroke()
            if (root.hasSecond) {
                path(root.secondLine)
                ctx.strokeStyle = Colors.deckSeries[1]
                ctx.stroke()
            }
        }
    }
}
