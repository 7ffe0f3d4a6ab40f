import QtQuick
import QtQuick.Controls.Basic
import Brimtile.Pages

// When the deck shows a thing: always, when available, never. The middle
// choice is offered when the thing can be unavailable, or while it is the
// stored choice. Reports the user's choice with edited(show).
PickerBox {
    id: control
    property string show: "always"
    property bool hasAvailability: false
    signal edited(string show)

    readonly property var choices: {
        const list = [{ value: "always", text: qsTr("Sempre") }]
        if (hasAvailability || show === "whenAvailable")
            list.push({ value: "whenAvailable", text: qsTr("Quando disponível") })
        list.push({ value: "never", text: qsTr("Nunca") })
        return list
    }

    model: choices
    textRole: "text"
    valueRole: "value"
    currentIndex: choices.findIndex(choice => choice.value === show)
    onActivated: index => {
        control.edited(choices[index].value)
        currentIndex = Qt.binding(() => choices.findIndex(choice => choice.value === control.show))
    }
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitContentWidthPolicy: ComboBox.WidestText
    font.pixelSize: 13
    focusPolicy: Qt.StrongFocus

    Accessible.name: qsTr("Mostrar no deck")
    Accessible.role: Accessible.ComboBox
}
