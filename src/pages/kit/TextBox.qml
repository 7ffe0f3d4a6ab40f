import QtQuick
import QtQuick.Controls.Basic
import Brimtile.Pages

// The kit's one-line text field: primary text and a readable placeholder
// on a rounded field with a hairline border, violet while focused.
TextField {
    id: control

    leftPadding: 8
    rightPadding: 8
    font.pixelSize: 13
    color: Styles.primary
    placeholderTextColor: Styles.secondary
    selectionColor: Colors.accentViolet
    selectedTextColor: "white"
    horizontalAlignment: TextInput.AlignLeft
    selectByMouse: true

    Accessible.role: Accessible.EditableText

    background: Rectangle {
        implicitHeight: 28
        radius: 6
        color: Styles.fieldFill
        border.width: control.activeFocus ? 2 : 1
        border.color: control.activeFocus ? Colors.accentViolet : Styles.primaryAt(Styles.dark ? 0.18 : 0.16)
    }
}
