import QtQuick
import Brimtile.Pages

// The face of a deck tile: a faint white gradient with a 1-point edge that
// fades towards the middle; white with a glowing yellow edge when pressed.
Item {
    id: root
    property bool pressed: false
    readonly property real radius: 26.786

    SoftGlow {
        visible: root.pressed
        anchors.fill: parent
        anchors.margins: -margin
        blur: 10
        margin: 15
        cornerRadius: root.radius
        color: Qt.rgba(1, 214 / 255, 10 / 255, 0.45)
    }
    Canvas {
        id: face
        anchors.fill: parent
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        Connections {
            target: root
            function onPressedChanged() { face.requestPaint() }
        }
        onPaint: {
            const ctx = getContext("2d")
            const w = width, h = height, r = root.radius
            ctx.reset()
            if (w <= 0 || h <= 0)
                return
            ctx.beginPath()
            ctx.roundedRect(0, 0, w, h, r, r)
            if (root.pressed) {
                ctx.fillStyle = "white"
            } else {
                const fill = ctx.createLinearGradient(0, 0, 0, h)
                fill.addColorStop(0, Qt.rgba(1, 1, 1, 0.125))
                fill.addColorStop(1, Qt.rgba(1, 1, 1, 0.085))
                ctx.fillStyle = fill
            }
            ctx.fill()
            ctx.beginPath()
            if (root.pressed) {
                ctx.roundedRect(1, 1, w - 2, h - 2, r - 1, r - 1)
                ctx.lineWidth = 2
                ctx.strokeStyle = Qt.rgba(1, 214 / 255, 10 / 255, 1)
            } else {
                ctx.roundedRect(0.5, 0.5, w - 1, h - 1, r - 0.5, r - 0.5)
                ctx.lineWidth = 1
                const edge = ctx.createLinearGradient(0, 0, 0, h / 2)
                edge.addColorStop(0, Qt.rgba(1, 1, 1, 0.13))
                edge.addColorStop(1, Qt.rgba(1, 1, 1, 0.04))
                ctx.strokeStyle = edge
            }
            ctx.stroke()
        }
    }
}
