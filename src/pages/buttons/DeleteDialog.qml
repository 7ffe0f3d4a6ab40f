import QtQuick
import Brimtile.Pages

// Asks before a button is deleted: "Apagar" reports confirmed(); "Cancelar"
// and Escape only close. The title names the button.
ConfirmDialog {
    message: qsTr("Se ele estiver no deck, a casa mostra “Ação removida” até você tirá-la no modo edição.")
    confirmText: qsTr("Apagar")
}
