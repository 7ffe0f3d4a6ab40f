import QtQuick
import QtQuick.Controls.Basic
import Brimtile.Pages

// A percentage with a minus and a plus button, 5 points a step, kept within
// [from, to]. A value stored outside the range is shown as it is; the first
// press brings it back (minus from below the range gives from). The buttons
// are never disabled and always report the new value with edited().
Row {
    id: root
    property string label
    property int value
    property int from: 0
    property int to: 100
    signal edited(int value)

    spacing: 8

    // The value each button writes; JavaScript numbers do not overflow, so
    // any stored integer clamps.
    function decreased() { return Math.max(root.from, root.value - 5) }
    function increased() { return Math.min(root.value + 5, root.to) }

    component StepButton: Button {
        id: button
        property string glyph
        implicitWidth: 22
        implicitHeight: 20
        padding: 0
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.Button
        Accessible.onPressAction: clicked()
        background: Rectangle {
            radius: 5
            color: Styles.primaryAt(button.down ? 0.18 : 0.08)
            border.width: button.visualFocus ? 2 : 0
            border.color: Colors.accentViolet
        }
        contentItem: Item {
            MaterialIcon {
                anchors.centerIn: parent
                width: 14
                height: 14
                name: button.glyph
                color: Styles.primary
            }
        }
    }

    StepButton {
        objectName: "minus"
        anchors.verticalCenter: parent.verticalCenter
        glyph: "remove"
        Accessible.name: qsTr("Diminuir %1").arg(root.label)
        onClicked: root.edited(root.decreased())
    }
    Text {
        objectName: "stepperValue"
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(34, implicitWidth)
        horizontalAlignment: Text.AlignHCenter
        text: root.value + "%"
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: Styles.primary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    StepButton {
        objectName: "plus"
        anchors.verticalCenter: parent.verticalCenter
        glyph: "add"
        Accessible.name: qsTr("Aumentar %1").arg(root.label)
        onClicked: root.edited(root.increased())
    }
}
