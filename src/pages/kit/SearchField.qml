import QtQuick
import QtQuick.Controls.Basic
import Brimtile.Pages

// A one-line text field with a rounded border. title is its accessible
// name; placeholder shows while it is empty.
TextField {
    id: control
    property string title

    implicitHeight: 28
    leftPadding: 8
    rightPadding: 8
    font.pixelSize: 13
    color: Styles.primary
    placeholderTextColor: Styles.secondary
    horizontalAlignment: TextInput.AlignLeft
    selectByMouse: true

    Accessible.role: Accessible.EditableText
    Accessible.name: title

    background: Rectangle {
        radius: 6
        color: Styles.dark ? Qt.rgba(1, 1, 1, 0.08) : "white"
        border.width: control.activeFocus ? 2 : 1
        border.color: control.activeFocus ? Colors.accentViolet : Styles.separator
    }
}
