import QtQuick
import Brimtile.Pages

// A setting row's button: a faint capsule with text in the primary colour,
// or, prominent, white text on accentViolet. Space, Return and Enter press it.
CapsuleButton {
    id: control
    property bool prominent: false

    fill: prominent ? Colors.accentViolet : Styles.selectionFill
    textColor: prominent ? "white" : Styles.primary
    leftPadding: 12
    rightPadding: 12
    topPadding: 5
    bottomPadding: 5

    Keys.onReturnPressed: if (enabled) clicked()
    Keys.onEnterPressed: if (enabled) clicked()
}
