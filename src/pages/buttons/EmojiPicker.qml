import QtQuick
import QtQuick.Controls.Basic
import Brimtile.Pages

// A grid of emoji to pick from; the arrow keys move, Return or Space picks,
// Escape closes. Reports the pick with picked(emoji) and closes.
Popup {
    id: root
    objectName: "emojiPicker"
    property var emojis: []
    signal picked(string emoji)

    padding: 8
    // Kept inside the window.
    margins: 8
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onOpened: grid.forceActiveFocus()

    background: PopupSurface {}

    contentItem: GridView {
        id: grid
        objectName: "emojiGrid"
        implicitWidth: cellWidth * 10
        implicitHeight: cellHeight * 6
        cellWidth: 32
        cellHeight: 32
        clip: true
        model: root.emojis
        keyNavigationEnabled: true
        focus: true
        Accessible.role: Accessible.List
        Accessible.name: qsTr("Emoji")
        ScrollBar.vertical: KitScrollBar { policy: ScrollBar.AsNeeded }
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                event.accepted = true
                root.pick(grid.currentIndex)
            }
        }
        highlight: Rectangle {
            radius: 6
            color: Styles.selectionFill
            border.width: grid.activeFocus ? 2 : 0
            border.color: Colors.accentViolet
        }
        highlightMoveDuration: 0
        delegate: Item {
            required property string modelData
            required property int index
            width: grid.cellWidth
            height: grid.cellHeight
            Accessible.role: Accessible.ListItem
            Accessible.name: modelData
            Accessible.selected: GridView.isCurrentItem
            Text {
                anchors.centerIn: parent
                text: modelData
                textFormat: Text.PlainText
                font.pixelSize: 20
            }
            TapHandler {
                onTapped: root.pick(index)
            }
        }
    }

    function pick(index) {
        if (index < 0 || index >= emojis.length)
            return
        root.picked(emojis[index])
        root.close()
    }
}
