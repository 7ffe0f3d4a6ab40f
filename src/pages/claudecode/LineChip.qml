import QtQuick
import QtQuick.Controls.Basic
import Brimtile.Pages

// An on/off capsule that chooses one line of a widget: title on its face,
// name for screen readers. A click reports clicked(); the owner flips isOn.
AbstractButton {
    id: chip
    property string title
    property string name
    property bool isOn: false

    leftPadding: 10
    rightPadding: 10
    topPadding: 4
    bottomPadding: 4
    focusPolicy: Qt.StrongFocus
    opacity: enabled ? 1 : 0.4

    Accessible.role: Accessible.Button
    Accessible.name: name
    Accessible.selectable: true
    Accessible.selected: isOn
    Accessible.onPressAction: clicked()

    contentItem: Text {
        objectName: "chipTitle"
        text: chip.title
        textFormat: Text.PlainText
        font.pixelSize: 12
        font.weight: chip.isOn ? Font.DemiBold : Font.Normal
        color: chip.isOn ? "white" : Styles.secondary
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        objectName: "chipFill"
        radius: height / 2
        color: chip.isOn ? Colors.accentViolet : Styles.quaternaryFill
        border.width: chip.visualFocus ? 2 : 0
        border.color: chip.isOn ? "white" : Colors.accentViolet
    }
}
