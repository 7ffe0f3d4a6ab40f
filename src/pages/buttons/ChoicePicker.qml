import QtQuick
import QtQuick.Controls.Basic
import Brimtile.Pages

// A pop-up picker over choices [{value, text}] (texts shown as plain text).
// It shows the choice whose value equals current and reports the user's pick
// with edited(value); the owner writes the model and the picker follows
// current again.
PickerBox {
    id: control
    property var choices: []
    property var current
    property string title
    signal edited(var value)

    model: choices
    textRole: "text"
    valueRole: "value"
    currentIndex: choices.findIndex(choice => choice.value === current)
    onActivated: index => {
        control.edited(choices[index].value)
        currentIndex = Qt.binding(() => choices.findIndex(choice => choice.value === control.current))
    }
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitContentWidthPolicy: ComboBox.WidestText
    font.pixelSize: 13
    focusPolicy: Qt.StrongFocus

    Accessible.name: title
    Accessible.role: Accessible.ComboBox
}
