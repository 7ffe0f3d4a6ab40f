import QtQuick
import QtQuick.Controls.Basic
import Brimtile.Pages

// A small violet switch. label is only its accessible name; the row beside
// it shows the visible text. It shows isOn and reports the user's flips
// with edited(on); the owner writes the model, and the switch follows isOn
// again (also when the model refuses the change).
Switch {
    id: control
    property string label
    property bool isOn
    signal edited(bool on)

    implicitWidth: 32
    implicitHeight: 18
    checked: isOn
    padding: 0
    spacing: 0
    focusPolicy: Qt.StrongFocus
    onToggled: {
        control.edited(checked)
        checked = Qt.binding(() => control.isOn)
    }

    Accessible.name: label
    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: checked
    Accessible.onPressAction: toggle(), toggled()
    Accessible.onToggleAction: toggle(), toggled()

    indicator: Rectangle {
        implicitWidth: 32
        implicitHeight: 18
        radius: height / 2
        color: control.checked ? Colors.accentViolet : Styles.primaryAt(Styles.dark ? 0.22 : 0.14)
        border.width: control.visualFocus ? 2 : 0
        border.color: Colors.accentViolet

        Rectangle {
            x: control.checked ? parent.width - width - 2 : 2
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            radius: 7
            color: "white"
            Behavior on x { NumberAnimation { duration: 120 } }
        }
    }
    contentItem: Item {}
}
