import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brimtile.Pages

// The "Botões" page: the user's buttons grouped by kind, the built-in ones,
// and the editor sheet while a button is edited.
Column {
    id: root
    required property ButtonsPageModel page
    spacing: 16

    Component.onCompleted: page.appeared()

    RowLayout {
        width: root.width
        spacing: 12
        PageHero {
            Layout.fillWidth: true
            title: qsTr("Botões")
            about: qsTr("O que cada botão faz. O lugar dele, você escolhe no deck.")
        }
        CapsuleButton {
            id: newButton
            objectName: "newButton"
            text: qsTr("Novo botão")
            onClicked: root.page.newButton()
            contentItem: Row {
                spacing: 4
                MaterialIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 14
                    height: 14
                    name: "add"
                    color: newButton.textColor
                }
                Text {
                    text: newButton.text
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: newButton.textColor
                }
            }
        }
    }

    SettingsGroup {
        objectName: "userGroup"
        width: root.width
        title: qsTr("Seus botões")
        note: qsTr("Clique num botão para editar. “Quando disponível” esconde o botão enquanto o app ou o arquivo dele não estiver no Mac.")

        Item {
            objectName: "noButtonsRow"
            visible: root.page.userButtons.count === 0
            width: parent ? parent.width : 0
            height: visible ? Math.max(26, noButtons.implicitHeight) + 14 : 0
            Text {
                id: noButtons
                objectName: "noButtonsText"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                text: qsTr("Nenhum botão ainda. Crie um em “Novo botão”.")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 13
                color: Styles.secondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Repeater {
            model: root.page.userButtons
            delegate: ButtonRow {
                page: root.page
            }
        }
    }

    SettingsGroup {
        objectName: "builtInGroup"
        width: root.width
        title: qsTr("Prontos")
        note: qsTr("Vêm com o Brimtile: dá para mudar o nome, o ícone e a cor, mas não apagar. Os que ainda não estão no deck ficam na galeria dele (Editar › +). “Quando disponível” esconde o do monitor enquanto não houver um monitor externo ligado.")

        Repeater {
            model: root.page.builtInButtons
            delegate: ButtonRow {
                page: root.page
            }
        }
    }

    // The editor sheet, made for each editor the page opens and given that
    // editor once, so that it never sees the page's editor go back to null
    // while it closes. A popup is not an item: the loader holds it in one.
    Loader {
        objectName: "editorLoader"
        active: root.page.editor !== null
        sourceComponent: Item {
            Component.onCompleted: editorSheet.createObject(this, { editor: root.page.editor, page: root.page })
        }
    }
    Component {
        id: editorSheet
        ButtonEditorSheet {}
    }

    DeleteDialog {
        objectName: "rowDelete"
        visible: root.page.confirmingDelete
        title: root.page.deleteTitle
        onConfirmed: root.page.confirmDelete()
        // After a confirmation the page has already stopped asking.
        onClosed: Qt.callLater(() => root.page.cancelDelete())
    }
}
