import QtQuick
import QtQuick.Controls.Basic
import Brimtile.Pages

// The kit's push button: text on a rounded rectangle with a hairline
// border, in the window's scheme; red text when destructive. Dimmed when
// disabled.
Button {
    id: control
    property bool monospaced: false
    property bool destructive: false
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
        color: Styles.buttonFill
        Rectangle {
            anchors.fill: parent
            anchors.margins: parent.border.width
            radius: parent.radius - anchors.margins
            color: control.down ? Styles.selectionFill : (control.hovered ? Styles.primaryAt(0.04) : "transparent")
        }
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
        color: control.destructive ? Styles.destructiveText : Styles.primary
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
