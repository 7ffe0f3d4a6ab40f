import QtQuick
import Brimtile.Pages

// A sidebar row's icon on a small square, lit in yellow (and tilted, unless
// motion is reduced) while its row is the chosen one.
Item {
    id: root
    property string icon
    property bool isLit: false
    property real size: 22
    property bool reduceMotion: false

    width: size
    height: size
    rotation: isLit && !reduceMotion ? -7 : 0
    scale: isLit && !reduceMotion ? 1.06 : 1
    Accessible.ignored: true

    // A spring that overshoots a little and settles in about a third of a
    // second, both ways.
    Behavior on rotation { NumberAnimation { duration: 380; easing.type: Easing.OutBack; easing.overshoot: 1.6 } }
    Behavior on scale { NumberAnimation { duration: 380; easing.type: Easing.OutBack; easing.overshoot: 1.6 } }

    Rectangle {
        anchors.fill: parent
        radius: root.size * 0.27
        color: Styles.quaternaryFill
    }
    SoftGlow {
        anchors.fill: lit
        anchors.margins: -margin
        opacity: lit.opacity
        visible: opacity > 0
        blur: 6
        margin: 9
        cornerRadius: lit.radius
        color: Qt.rgba(Colors.accentYellow.r, Colors.accentYellow.g, Colors.accentYellow.b, 0.45)
    }
    Rectangle {
        id: lit
        objectName: "chipLit"
        anchors.fill: parent
        radius: root.size * 0.27
        opacity: root.isLit ? 1 : 0
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(1, 235 / 255, 77 / 255, 1) }
            GradientStop { position: 1; color: Qt.rgba(1, 196 / 255, 0, 1) }
        }
        Behavior on opacity { enabled: !root.isLit; NumberAnimation { duration: 220; easing.type: Easing.OutQuad } }
    }
    MaterialIcon {
        anchors.centerIn: parent
        width: root.size * 0.62
        height: width
        // Drawn only while it can be seen.
        name: !root.isLit || opacity > 0 ? root.icon : ""
        color: Styles.secondary
        opacity: root.isLit ? 0 : 1
        Behavior on opacity { enabled: !root.isLit; NumberAnimation { duration: 220; easing.type: Easing.OutQuad } }
    }
    MaterialIcon {
        anchors.centerIn: parent
        width: root.size * 0.62
        height: width
        name: root.isLit || opacity > 0 ? root.icon : ""
        color: Colors.accentInk
        opacity: root.isLit ? 1 : 0
        Behavior on opacity { enabled: !root.isLit; NumberAnimation { duration: 220; easing.type: Easing.OutQuad } }
    }
}
