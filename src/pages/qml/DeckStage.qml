import QtQuick
import Brimtile.Pages

// The deck's dark backdrop: near-black with a violet glow from above the top
// edge, in a rounded rectangle.
Canvas {
    id: stage
    objectName: "deckStage"
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()
    Accessible.ignored: true

    onPaint: {
        const ctx = getContext("2d")
        const w = width, h = height
        ctx.reset()
        if (w <= 0 || h <= 0)
            return
        ctx.beginPath()
        ctx.roundedRect(0, 0, w, h, 14, 14)
        ctx.clip()
        ctx.fillStyle = Qt.rgba(11 / 255, 11 / 255, 12 / 255, 1)
        ctx.fillRect(0, 0, w, h)
        // The ellipse fitted to the bounds, centred at (0.5, -0.1), out to
        // 0.9 of its radii: a circle in a space squeezed to the height.
        ctx.save()
        ctx.scale(1, h / w)
        const cx = w / 2, cy = -0.1 * h * w / h
        const gradient = ctx.createRadialGradient(cx, cy, 0, cx, cy, 0.45 * w)
        const violet = Colors.accentViolet
        gradient.addColorStop(0, Qt.rgba(violet.r, violet.g, violet.b, 0.3))
        gradient.addColorStop(1, Qt.rgba(violet.r, violet.g, violet.b, 0))
        ctx.fillStyle = gradient
        ctx.fillRect(0, 0, w, h * w / h)
        ctx.restore()
    }
}
