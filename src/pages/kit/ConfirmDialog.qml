import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Brimtile.Pages

// A question before something is undone for good, over the whole window:
// the title, the message, "Cancelar" and the confirming button in red.
// The confirming button closes and reports confirmed(); "Cancelar" and
// Escape only close. confirmName and cancelName name the two buttons.
Dialog {
    id: dialog
    property string message
    property string confirmText
    property string confirmName: objectName + "Confirm"
    property string cancelName: objectName + "Cancel"
    signal confirmed()

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: 380
    leftPadding: 20
    rightPadding: 20
    topPadding: 8
    bottomPadding: 18
    closePolicy: Popup.CloseOnEscape
    onOpened: cancel.forceActiveFocus()

    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.35)
    }
    background: PopupSurface {
        objectName: "dialogSurface"
        radius: 12
    }
    header: Text {
        objectName: "dialogTitle"
        leftPadding: 20
        rightPadding: 20
        topPadding: 20
        text: dialog.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 15
        font.bold: true
        color: Styles.primary
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    contentItem: Text {
        objectName: "dialogMessage"
        text: dialog.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 13
        color: Styles.secondary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    footer: Item {
        implicitHeight: buttons.implicitHeight + 20
        Row {
            id: buttons
            anchors.right: parent.right
            anchors.rightMargin: 20
            spacing: 8
            PlainButton {
                id: cancel
                objectName: dialog.cancelName
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Cancelar")
                onClicked: dialog.close()
            }
            CapsuleButton {
                objectName: dialog.confirmName
                anchors.verticalCenter: parent.verticalCenter
                text: dialog.confirmText
                fill: Styles.destructiveFill
                textColor: "white"
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                onClicked: {
                    dialog.close()
                    dialog.confirmed()
                }
            }
        }
    }
}
