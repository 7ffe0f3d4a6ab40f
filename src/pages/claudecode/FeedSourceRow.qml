import QtQuick
import QtQuick.Controls.Basic
import Brimtile.Pages

// One account that posts: its name, editable in place (stored on Return and
// when the field loses the focus, or at once when an assistive tool sets
// it), when it last posted, and "Remover". While the field has the focus
// the typed text stays, whatever the store does; afterwards the field shows
// the stored name again.
Item {
    id: root
    required property FeedAccountsModel accounts
    required property string sourceId
    required property string name
    required property string lastPost

    implicitHeight: layout.implicitHeight + 14

    Row {
        id: layout
        y: 7
        width: root.width
        spacing: 12

        Column {
            width: layout.width - removeButton.width - layout.spacing
            spacing: 2
            anchors.verticalCenter: parent.verticalCenter

            BoundField {
                id: field
                objectName: "accountName"
                width: parent.width
                value: root.name
                placeholderText: qsTr("Nome da conta")
                font.pixelSize: 13
                color: Styles.primary
                placeholderTextColor: Styles.secondary
                leftPadding: 0
                rightPadding: 0
                topPadding: 2
                bottomPadding: 2
                selectByMouse: true
                background: Item {}
                Accessible.role: Accessible.EditableText
                Accessible.name: qsTr("Nome da conta")
                onEditingFinished: root.accounts.rename(root.sourceId, text)
                onEdited: text => {
                    if (!activeFocus)
                        root.accounts.rename(root.sourceId, text)
                }
            }
            Text {
                objectName: "accountLastPost"
                visible: root.lastPost !== ""
                width: parent.width
                text: root.lastPost
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: Styles.secondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        PlainButton {
            id: removeButton
            objectName: "accountRemove"
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Remover")
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.Button
            Accessible.name: text
            Accessible.onPressAction: clicked()
            onClicked: root.accounts.remove(root.sourceId)
        }
    }
}
