import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Brimtile.Pages

// The app chooser, a sheet over the window: the installed apps with a
// search. "Escolher" (or a double click, or Return) reports the app with
// chosen() and closes; "Cancelar", Escape or a click outside close it with
// nothing chosen (canceled()). Open it with open().
Popup {
    id: root
    required property AppChooserModel model
    signal chosen(string appId, string name)
    signal canceled()

    property bool picked: false

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    width: 420
    height: Math.min(520, parent ? parent.height - 40 : 520)
    padding: 16
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onOpened: { picked = false; search.forceActiveFocus() }
    onClosed: if (!picked) root.canceled()

    function choose(row) {
        const app = root.model.appAt(row)
        if (app.appId === undefined)
            return
        picked = true
        root.chosen(app.appId, app.name)
        root.close()
    }


    background: PopupSurface {
        radius: 12
    }

    contentItem: Column {
        spacing: 10
        Accessible.role: Accessible.Dialog
        Accessible.name: qsTr("Escolha o app que o botão vai abrir.")

        Text {
            width: parent.width
            text: qsTr("Escolha o app que o botão vai abrir.")
            wrapMode: Text.Wrap
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: Styles.primary
        }
        SearchField {
            id: search
            objectName: "appSearch"
            width: parent.width
            title: qsTr("Buscar")
            placeholderText: qsTr("Buscar apps")
            onTextChanged: { root.model.query = text; list.currentIndex = root.model.count > 0 ? 0 : -1 }
            Keys.onDownPressed: list.forceActiveFocus()
            Keys.onReturnPressed: root.choose(list.currentIndex)
            Keys.onEnterPressed: root.choose(list.currentIndex)
        }
        Rectangle {
            width: parent.width
            height: root.availableHeight - y - buttons.height - 10
            radius: 8
            color: Styles.quaternaryFill
            ListView {
                id: list
                objectName: "appList"
                anchors.fill: parent
                anchors.margins: 4
                clip: true
                model: root.model
                currentIndex: root.model.count > 0 ? 0 : -1
                keyNavigationEnabled: true
                activeFocusOnTab: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: KitScrollBar {}
                Keys.onReturnPressed: root.choose(currentIndex)
                Keys.onEnterPressed: root.choose(currentIndex)
                Keys.onSpacePressed: root.choose(currentIndex)
                Accessible.role: Accessible.List
                Accessible.name: qsTr("Apps")

                delegate: AbstractButton {
                    id: row
                    required property int index
                    required property string appId
                    required property string name
                    objectName: "app_" + appId
                    width: ListView.view.width
                    height: 32
                    focusPolicy: Qt.NoFocus
                    onClicked: list.currentIndex = index
                    onDoubleClicked: root.choose(index)
                    Accessible.role: Accessible.ListItem
                    Accessible.name: name
                    Accessible.selectable: true
                    Accessible.selected: ListView.isCurrentItem
                    Accessible.onPressAction: root.choose(index)
                    background: Rectangle {
                        radius: 6
                        color: row.ListView.isCurrentItem ? Colors.accentViolet : "transparent"
                    }
                    contentItem: Row {
                        spacing: 8
                        leftPadding: 6
                        AppIconView {
                            anchors.verticalCenter: parent.verticalCenter
                            appId: row.appId
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: row.width - 40
                            text: row.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 13
                            color: row.ListView.isCurrentItem ? "white" : Styles.primary
                        }
                    }
                }
            }
            Text {
                objectName: "noApps"
                anchors.centerIn: parent
                visible: root.model.count === 0
                text: qsTr("Nenhum app encontrado.")
                font.pixelSize: 13
                color: Styles.secondary
            }
        }
        Row {
            id: buttons
            anchors.right: parent.right
            spacing: 8
            PlainButton {
                objectName: "cancelApp"
                text: qsTr("Cancelar")
                onClicked: root.close()
            }
            CapsuleButton {
                objectName: "chooseApp"
                text: qsTr("Escolher")
                enabled: list.currentIndex >= 0
                onClicked: root.choose(list.currentIndex)
            }
        }
    }
}
