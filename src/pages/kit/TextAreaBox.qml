import QtQuick
import QtQuick.Controls.Basic
import Brimtile.Pages

// The kit's text area: the text field's look over several lines.
TextArea {
    id: control

    font.pixelSize: 13
    color: Styles.primary
    placeholderTextColor: Styles.secondary
    selectionColor: Colors.accentViolet
    selectedTextColor: "white"
    selectByMouse: true

    Accessible.role: Accessible.EditableText

    background: Rectangle {
        radius: 6
        color: Styles.fieldFill
        border.width: control.activeFocus ? 2 : 1
        border.color: control.activeFocus ? Colors.accentViolet : Styles.primaryAt(Styles.dark ? 0.18 : 0.16)
    }
}
