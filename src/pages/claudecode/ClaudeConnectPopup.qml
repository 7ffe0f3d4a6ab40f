import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Brimtile.Pages

// The connect sheet over the whole window while the holder's sheet is
// open. Escape, "Cancelar" and "OK" close it; closing it closes the sheet.
Popup {
    id: popup
    // What holds the sheet of the page that opens it.
    required property ClaudeSheetHolder holder

    parent: T.Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: parent
    padding: 0
    onClosed: if (popup.holder.sheet) popup.holder.close()
    background: PopupSurface {
        radius: 12
    }
    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.35) }

    Connections {
        target: popup.holder
        function onSheetChanged() {
            sheetLoader.follow()
            if (popup.holder.sheet)
                popup.open()
            else
                popup.close()
        }
    }

    // The sheet's file is read only when a sheet opens: a page that can
    // open it does not pay for it when it is built.
    contentItem: Loader {
        id: sheetLoader
        focus: true
        function follow() {
            if (popup.holder.sheet)
                setSource("ClaudeConnectSheetView.qml",
                          {objectName: "sheetView", width: 520, focus: true, sheet: popup.holder.sheet})
            else
                source = ""
        }
        Component.onCompleted: follow()
        Connections {
            target: sheetLoader.item
            function onCloseRequested() { popup.close() }
        }
    }
}
