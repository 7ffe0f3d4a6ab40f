import QtQuick
import QtQuick.Controls.Basic
import Brimtile.Pages

// Capsule tabs. tabs is a list of { value, title }; the tab whose value
// equals selection is drawn in the accent and announced as selected.
// Pressing a tab reports its value with edited(value), also when it is the
// selected one.
Row {
    id: root
    property var selection
    property var tabs: []
    signal edited(var value)

    spacing: 6
    Accessible.role: Accessible.PageTabList
    Accessible.name: ""

    Repeater {
        model: root.tabs
        delegate: Button {
            id: tab
            required property var modelData
            required property int index
            readonly property bool isSelected: modelData.value === root.selection
            objectName: "tab" + index
            text: modelData.title
            leftPadding: 18
            rightPadding: 18
            topPadding: 7
            bottomPadding: 7
            focusPolicy: Qt.StrongFocus
            onClicked: root.edited(modelData.value)

            Accessible.role: Accessible.PageTab
            Accessible.name: text
            Accessible.selected: isSelected
            Accessible.selectable: true
            Accessible.onPressAction: clicked()

            background: Rectangle {
                objectName: "tabFill"
                radius: height / 2
                color: tab.isSelected ? Colors.accentYellow : Styles.primaryAt(Styles.dark ? 0.1 : 0.07)
                border.width: tab.visualFocus ? 2 : 0
                border.color: Colors.accentViolet
            }
            contentItem: Text {
                text: tab.text
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: tab.isSelected ? Colors.accentInk : Styles.primary
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
    }
}
