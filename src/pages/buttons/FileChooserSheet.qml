import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Brimtile.Pages

// The file-or-folder chooser, a sheet over the window: one folder's items,
// folders first. A double click (or Right) opens a folder, Backspace (or
// Left, or the arrow button) goes up. "Escolher" (or Return) reports the
// highlighted item, file or folder, with chosen(path), or the folder shown
// when nothing is highlighted; "Cancelar", Escape or a click outside close
// it with nothing chosen (canceled()). A path typed in the path field opens
// that folder or chooses that file on Return; "Mostrar itens ocultos" (or
// Ctrl+H) lists hidden items too. Open it with open().
Popup {
    id: root
    required property FileChooserModel model
    signal chosen(string path)
    signal canceled()

    property bool picked: false

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    width: 460
    height: Math.min(520, parent ? parent.height - 40 : 520)
    padding: 16
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onOpened: { picked = false; list.forceActiveFocus() }
    onClosed: if (!picked) root.canceled()

    function choose() {
        const path = list.currentIndex >= 0 ? root.model.pathAt(list.currentIndex) : root.model.folder
        picked = true
        root.chosen(path)
        root.close()
    }
    function openRow(row) {
        if (root.model.open(row))
            list.currentIndex = -1
    }
    function goUp() {
        if (root.model.goUp())
            list.currentIndex = -1
    }
    // Opens the folder or chooses the item the typed path names.
    function takeTyped(typed) {
        const path = root.model.resolve(typed)
        pathProblem.visible = path === ""
        if (path === "")
            return
        pathField.text = ""
        if (root.model.setFolder(path)) {
            list.currentIndex = -1
            list.forceActiveFocus()
            return
        }
        picked = true
        root.chosen(path)
        root.close()
    }

    Shortcut {
        sequence: "Ctrl+H"
        enabled: root.opened
        onActivated: root.model.showsHidden = !root.model.showsHidden
    }


    background: PopupSurface {
        radius: 12
    }

    contentItem: Column {
        spacing: 10
        Accessible.role: Accessible.Dialog
        Accessible.name: qsTr("Escolha o arquivo ou a pasta que o botão vai abrir.")

        Text {
            width: parent.width
            text: qsTr("Escolha o arquivo ou a pasta que o botão vai abrir.")
            wrapMode: Text.Wrap
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: Styles.primary
        }
        Row {
            width: parent.width
            spacing: 8
            PlainButton {
                objectName: "folderUp"
                text: "↑"
                enabled: root.model.canGoUp
                onClicked: root.goUp()
                Accessible.name: qsTr("Pasta de cima")
            }
            Text {
                objectName: "folderPath"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 50
                text: root.model.folder
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                font.pixelSize: 12
                color: Styles.secondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        SearchField {
            id: pathField
            objectName: "typedPath"
            width: parent.width
            title: qsTr("Caminho")
            placeholderText: qsTr("Digite um caminho, como ~/Documentos")
            onAccepted: root.takeTyped(text)
            onTextChanged: pathProblem.visible = false
        }
        Text {
            id: pathProblem
            objectName: "typedPathProblem"
            visible: false
            width: parent.width
            text: qsTr("Não há nada nesse caminho.")
            font.pixelSize: 12
            color: Styles.secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Rectangle {
            width: parent.width
            height: root.availableHeight - y - buttons.height - 10
            radius: 8
            color: Styles.quaternaryFill
            ListView {
                id: list
                objectName: "fileList"
                anchors.fill: parent
                anchors.margins: 4
                clip: true
                model: root.model
                currentIndex: -1
                keyNavigationEnabled: true
                activeFocusOnTab: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: KitScrollBar {}
                Keys.onReturnPressed: root.choose()
                Keys.onEnterPressed: root.choose()
                Keys.onRightPressed: root.openRow(currentIndex)
                Keys.onLeftPressed: root.goUp()
                Keys.onPressed: (event) => {
                    if (event.key === Qt.Key_Backspace) {
                        root.goUp()
                        event.accepted = true
                    }
                }
                Accessible.role: Accessible.List
                Accessible.name: root.model.folderName

                delegate: AbstractButton {
                    id: row
                    required property int index
                    required property string name
                    required property bool isFolder
                    required property string glyph
                    objectName: "file_" + name
                    width: ListView.view.width
                    height: 28
                    focusPolicy: Qt.NoFocus
                    onClicked: list.currentIndex = index
                    onDoubleClicked: row.isFolder ? root.openRow(index) : root.choose()
                    Accessible.role: Accessible.ListItem
                    Accessible.name: name
                    Accessible.selectable: true
                    Accessible.selected: ListView.isCurrentItem
                    background: Rectangle {
                        radius: 6
                        color: row.ListView.isCurrentItem ? Colors.accentViolet : "transparent"
                    }
                    contentItem: Row {
                        spacing: 8
                        leftPadding: 6
                        MaterialIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 16
                            height: 16
                            name: row.glyph
                            color: row.ListView.isCurrentItem ? "white" : Styles.secondary
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: row.width - 40
                            text: row.name
                            textFormat: Text.PlainText
                            elide: Text.ElideMiddle
                            font.pixelSize: 13
                            color: row.ListView.isCurrentItem ? "white" : Styles.primary
                        }
                    }
                }
            }
            Text {
                anchors.centerIn: parent
                visible: root.model.count === 0
                text: qsTr("Pasta vazia")
                font.pixelSize: 13
                color: Styles.secondary
            }
        }
        Item {
            id: buttons
            width: parent.width
            height: Math.max(hiddenRow.height, buttonRow.height)
            Row {
                id: hiddenRow
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                RowToggle {
                    objectName: "showHidden"
                    anchors.verticalCenter: parent.verticalCenter
                    label: qsTr("Mostrar itens ocultos")
                    isOn: root.model.showsHidden
                    onEdited: on => root.model.showsHidden = on
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Mostrar itens ocultos")
                    font.pixelSize: 12
                    color: Styles.secondary
                }
            }
        Row {
            id: buttonRow
            anchors.right: parent.right
            spacing: 8
            PlainButton {
                objectName: "cancelFile"
                text: qsTr("Cancelar")
                onClicked: root.close()
            }
            CapsuleButton {
                objectName: "chooseFile"
                text: qsTr("Escolher")
                onClicked: root.choose()
            }
        }
        }
    }
}
