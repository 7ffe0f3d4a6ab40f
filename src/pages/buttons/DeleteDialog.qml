import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Brimtile.Pages

// Asks before a button is deleted: "Apagar" reports confirmed(); "Cancelar"
// and Escape only close. The title names the button.
Dialog {
    id: dialog
    signal confirmed()

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: 360
    closePolicy: Popup.CloseOnEscape
    contentItem: Text {
        text: qsTr("Se ele estiver no deck, a casa mostra “Ação removida” até você tirá-la no modo edição.")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 13
        color: Styles.primary
    }
    footer: DialogButtonBox {
        Button {
            objectName: dialog.objectName + "Cancel"
            text: qsTr("Cancelar")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        Button {
            objectName: dialog.objectName + "Confirm"
            text: qsTr("Apagar")
            palette.buttonText: "#d70015"
            DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
            onClicked: {
                dialog.close()
                dialog.confirmed()
            }
        }
    }
}
