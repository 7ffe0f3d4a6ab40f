import QtQuick
import QtQuick.Controls.Basic
import Brimtile.Pages

// A push button in the desktop's default look: text on a light rounded
// rectangle with a hairline border. Dimmed when disabled.
Button {
    id: control
    property bool monospaced: false
    property real minimumWidth: 0

    leftPadding: 12
    rightPadding: 12
    topPadding: 5
    bottomPadding: 5
    implicitWidth: Math.max(minimumWidth, implicitContentWidth + leftPadding + rightPadding)
    opacity: enabled ? 1 : 0.45
    focusPolicy: Qt.StrongFocus

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: if (enabled) clicked()
    Keys.onReturnPressed: if (enabled) clicked()
    Keys.onEnterPressed: if (enabled) clicked()

    background: Rectangle {
        radius: 6
        color: control.down ? Styles.selectionFill : (Styles.dark ? Qt.rgba(1, 1, 1, 0.14) : "white")
        border.width: control.visualFocus ? 2 : 1
        border.color: control.visualFocus ? Colors.accentViolet : Styles.separator
    }
    contentItem: Text {
        objectName: "buttonText"
        text: control.text
        textFormat: Text.PlainText
        elide: Text.ElideMiddle
        maximumLineCount: 1
        font.pixelSize: 13
        font.family: control.monospaced ? "monospace" : Qt.application.font.family
        color: Styles.primary
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
