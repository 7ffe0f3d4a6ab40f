import QtQuick
import Brimtile.Pages

// An address in the monospaced font, on one line, that the user can select
// and copy with the mouse or the keyboard.
TextEdit {
    id: root
    readOnly: true
    selectByMouse: true
    persistentSelection: false
    textFormat: TextEdit.PlainText
    wrapMode: TextEdit.NoWrap
    font.family: "monospace"
    font.pixelSize: 13
    color: Styles.primary
    selectionColor: Colors.accentViolet
    selectedTextColor: "white"
    activeFocusOnPress: true
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
