import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Brimtile.Pages

// The connect sheet over the whole window while the page's sheet is open.
// Escape, "Cancelar" and "OK" close it; closing it asks the page to close
// the sheet.
Popup {
    id: popup
    // The page that holds the sheet: its `sheet` and closeSheet().
    required property var page

    parent: T.Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: parent
    padding: 0
    onClosed: if (popup.page.sheet) popup.page.closeSheet()
    background: Rectangle {
        radius: 12
        color: Styles.dark ? "#2a2a2d" : "white"
        border.color: Styles.separator
    }
    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.35) }

    Connections {
        target: popup.page
        function onSheetChanged() {
            if (popup.page.sheet)
                popup.open()
            else
                popup.close()
        }
    }

    contentItem: Loader {
        active: popup.page.sheet !== null
        focus: true
        sourceComponent: ClaudeConnectSheetView {
            objectName: "sheetView"
            width: 520
            focus: true
            sheet: popup.page.sheet
            onCloseRequested: popup.close()
        }
    }
}
