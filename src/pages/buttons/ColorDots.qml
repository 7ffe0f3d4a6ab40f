import QtQuick
import QtQuick.Controls.Basic
import Brimtile.Pages

// The button's colour: ten dots of the palette; the one named color wears
// a ring. A click reports the dot's name with edited(); the owner writes
// its draft and color follows.
Row {
    id: root
    required property string color
    signal edited(string name)

    spacing: 4

    Repeater {
        model: EditorKit.colorNames()
        delegate: AbstractButton {
            id: dot
            required property string modelData
            readonly property bool chosen: root.color === modelData
            objectName: "colorDot_" + modelData
            width: 22
            height: 22
            focusPolicy: Qt.StrongFocus
            onClicked: root.edited(modelData)
            Keys.onReturnPressed: root.edited(modelData)

            HoverTip {
                shown: dot.hovered
                text: EditorKit.colorTitle(dot.modelData)
            }

            Accessible.role: Accessible.RadioButton
            Accessible.name: EditorKit.colorTitle(modelData)
            Accessible.checkable: true
            Accessible.checked: chosen
            Accessible.selected: chosen
            Accessible.onPressAction: root.edited(modelData)

            background: Item {}
            contentItem: Item {
                Rectangle {
                    objectName: "fill"
                    x: 3
                    y: 3
                    width: 16
                    height: 16
                    radius: 8
                    color: Colors.color(dot.modelData)
                }
                Rectangle {
                    objectName: "ring"
                    anchors.fill: parent
                    radius: width / 2
                    color: "transparent"
                    border.width: 1.5
                    border.color: dot.chosen ? Styles.primaryAt(0.7) : "transparent"
                    visible: dot.chosen
                }
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: -2
                    radius: width / 2
                    color: "transparent"
                    border.width: 2
                    border.color: Colors.accentViolet
                    visible: dot.visualFocus
                }
            }
        }
    }
}
