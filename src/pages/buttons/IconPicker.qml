import QtQuick
import QtQuick.Controls.Basic
import Brimtile.Pages

// The glyph chooser: a search over the icon catalogue and a grid of the
// icons found. A click chooses the icon: model.glyph takes its name and
// chosen() tells the owner, which closes the picker.
Column {
    id: root
    required property IconPickerModel model
    // Fill of the chosen icon's cell (the button's colour).
    property color color: Colors.color("blue")
    signal chosen(string name)

    width: 362
    padding: 12
    spacing: 8

    function choose(name) {
        root.model.glyph = name
        root.chosen(name)
    }

    SearchField {
        id: search
        objectName: "iconSearch"
        width: parent.width - 2 * root.padding
        title: qsTr("Buscar")
        placeholderText: qsTr("Buscar ícones")
        focus: true
        onTextChanged: root.model.query = text
        Component.onCompleted: forceActiveFocus()
        Keys.onDownPressed: grid.forceActiveFocus()
    }

    Item {
        width: parent.width - 2 * root.padding
        height: 300

        GridView {
            id: grid
            objectName: "iconGrid"
            readonly property int columns: 9
            // Nine 34-point cells 4 apart: each cell carries the gap after
            // it, so the last one's reaches past the edge.
            anchors.fill: parent
            anchors.rightMargin: -4
            cellWidth: 38
            cellHeight: 38
            clip: true
            model: root.model
            keyNavigationEnabled: true
            activeFocusOnTab: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: KitScrollBar { policy: ScrollBar.AlwaysOn; visible: grid.contentHeight > grid.height }

            Accessible.role: Accessible.List
            Accessible.name: qsTr("Buscar ícones")

            delegate: AbstractButton {
                id: cell
                required property string name
                required property bool selected
                required property int index
                objectName: "iconCell_" + name
                width: 34
                height: 34
                focusPolicy: Qt.NoFocus
                onClicked: root.choose(name)

                HoverTip {
                    shown: cell.hovered
                    text: cell.name
                }

                Accessible.role: Accessible.Button
                Accessible.name: name
                Accessible.selectable: true
                Accessible.selected: selected
                Accessible.onPressAction: root.choose(name)

                background: Rectangle {
                    radius: 7
                    color: cell.selected ? root.color : "transparent"
                    border.width: grid.activeFocus && grid.currentIndex === cell.index ? 2 : 0
                    border.color: Colors.accentViolet
                }
                contentItem: Item {
                    MaterialIcon {
                        anchors.centerIn: parent
                        width: 20
                        height: 20
                        name: cell.name
                        color: cell.selected ? "white" : Styles.primary
                    }
                }
            }
            Keys.onReturnPressed: if (currentItem) root.choose(currentItem.name)
            Keys.onSpacePressed: if (currentItem) root.choose(currentItem.name)
        }

        Text {
            objectName: "noIcons"
            anchors.centerIn: parent
            visible: root.model.count === 0
            text: qsTr("Nenhum ícone com esse nome.")
            font.pixelSize: 13
            color: Styles.secondary
        }
    }

    Text {
        objectName: "iconCaption"
        text: root.model.caption
        textFormat: Text.PlainText
        font.pixelSize: 10
        color: Styles.secondary
    }
}
