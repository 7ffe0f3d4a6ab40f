import QtQuick
import QtQuick.Controls.Basic
import Brimtile.Pages

// A segmented choice sized to its content, the chosen segment in violet.
// choices is a list of { value, title }; label names the whole for screen
// readers. Reports the user's choice with edited(value).
Rectangle {
    id: root
    property var choices: []
    property var selection
    property string label
    signal edited(var value)

    implicitWidth: segments.implicitWidth + 4
    implicitHeight: segments.implicitHeight + 4
    radius: 7
    color: Styles.quaternaryFill
    Accessible.role: Accessible.Grouping
    Accessible.name: label

    Row {
        id: segments
        x: 2
        y: 2
        spacing: 2

        Repeater {
            model: root.choices
            delegate: AbstractButton {
                id: segment
                required property var modelData
                required property int index
                readonly property bool isSelected: modelData.value === root.selection
                objectName: "segment" + index
                text: modelData.title
                leftPadding: 10
                rightPadding: 10
                topPadding: 3
                bottomPadding: 3
                focusPolicy: Qt.StrongFocus
                onClicked: root.edited(modelData.value)

                Accessible.role: Accessible.RadioButton
                Accessible.name: text
                Accessible.checkable: true
                Accessible.checked: isSelected
                Accessible.onPressAction: clicked()

                background: Rectangle {
                    radius: 5
                    color: segment.isSelected ? Colors.accentViolet : "transparent"
                    border.width: segment.visualFocus ? 2 : 0
                    border.color: segment.isSelected ? "white" : Colors.accentViolet
                }
                contentItem: Text {
                    text: segment.text
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    font.weight: segment.isSelected ? Font.DemiBold : Font.Normal
                    color: segment.isSelected ? "white" : Styles.primary
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }
}
