import QtQuick
import QtQuick.Controls.Basic
import Brimtile.Pages

// A button on a filled capsule: accentInk on accentYellow for a page's main
// action. Dimmed to 0.4 when disabled, 0.75 while pressed.
Button {
    id: control
    property color fill: Colors.accentYellow
    property color textColor: Colors.accentInk

    leftPadding: 16
    rightPadding: 16
    topPadding: 7
    bottomPadding: 7
    opacity: !enabled ? 0.4 : (down ? 0.75 : 1)
    focusPolicy: Qt.StrongFocus

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: if (enabled) clicked()

    background: Rectangle {
        radius: height / 2
        color: control.fill
        border.width: control.visualFocus ? 2 : 0
        border.color: Colors.accentViolet
    }
    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: control.textColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
