import QtQuick
import QtQuick.Shapes
import Brimtile.Pages

// The deck's dark backdrop: near-black with a violet glow from above the top
// edge, in a rounded rectangle. The glow is an ellipse fitted to the bounds,
// centred a tenth of the height above the top edge and fading out at 0.9 of
// its radii: drawn as a circle in a square space squeezed to the height.
Item {
    id: stage
    objectName: "deckStage"
    Accessible.ignored: true

    readonly property real squeeze: width > 0 ? height / width : 1
    readonly property real cornerX: Math.min(14, width / 2)
    readonly property real cornerY: Math.min(14, height / 2) / (squeeze > 0 ? squeeze : 1)
    // The rounded outline in the square space (width × width).
    readonly property string outline: {
        const w = width, rx = cornerX, ry = cornerY
        const arc = " A " + rx + " " + ry + " 0 0 1 "
        return "M " + rx + " 0 H " + (w - rx) + arc + w + " " + ry + " V " + (w - ry) + arc + (w - rx) + " " + w
               + " H " + rx + arc + "0 " + (w - ry) + " V " + ry + arc + rx + " 0 Z"
    }

    Shape {
        width: stage.width
        height: stage.width
        visible: stage.width > 0 && stage.height > 0
        transform: Scale { yScale: stage.squeeze }

        ShapePath {
            strokeColor: "transparent"
            fillColor: Qt.rgba(11 / 255, 11 / 255, 12 / 255, 1)
            PathSvg { path: stage.outline }
        }
        ShapePath {
            strokeColor: "transparent"
            fillGradient: RadialGradient {
                centerX: stage.width / 2
                centerY: -0.1 * stage.width
                centerRadius: 0.45 * stage.width
                focalX: centerX
                focalY: centerY
                GradientStop { position: 0; color: Qt.rgba(Colors.accentViolet.r, Colors.accentViolet.g, Colors.accentViolet.b, 0.3) }
                GradientStop { position: 1; color: Qt.rgba(Colors.accentViolet.r, Colors.accentViolet.g, Colors.accentViolet.b, 0) }
            }
            PathSvg { path: stage.outline }
        }
    }
}
