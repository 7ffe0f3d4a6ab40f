import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brimtile.Pages

// One button of the buttons page: its chip, name and subtitle (a click edits
// it), its deck visibility and a context menu.
Item {
    id: row
    required property ButtonsPageModel page
    required property int index
    required property string actionId
    required property string label
    required property bool usesEmoji
    required property string emoji
    required property string glyph
    required property string colorName
    required property string subtitle
    required property bool hasAvailability
    required property string show
    required property bool builtIn

    objectName: "buttonRow_" + actionId
    width: parent ? parent.width : implicitWidth
    implicitHeight: Math.max(26, layout.implicitHeight) + 14

    function openMenu(x, y) {
        menu.popup(row, x, y)
    }

    RowDivider {
        visible: row.index > 0
        anchors.top: parent.top
    }
    HoverHighlight {}

    RowLayout {
        id: layout
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10

        AbstractButton {
            id: editButton
            objectName: "editButton"
            Layout.fillWidth: true
            focusPolicy: Qt.StrongFocus
            onClicked: row.page.edit(row.actionId)
            Keys.onMenuPressed: row.openMenu(0, height)
            Accessible.role: Accessible.Button
            Accessible.name: qsTr("Editar %@").replace("%@", row.label)
            // What the row shows under the name (the app, the link, the
            // shortcut...), read after it.
            Accessible.description: row.subtitle
            Accessible.onPressAction: clicked()
            background: Rectangle {
                color: "transparent"
                radius: 6
                border.width: editButton.visualFocus ? 2 : 0
                border.color: Colors.accentViolet
            }
            contentItem: RowLayout {
                spacing: 10
                Item {
                    implicitWidth: 28
                    implicitHeight: 28
                    IconChip {
                        visible: !row.usesEmoji
                        icon: row.glyph
                        color: Colors.color(row.colorName)
                        size: 28
                        radius: 7
                    }
                    Rectangle {
                        visible: row.usesEmoji
                        anchors.fill: parent
                        radius: 7
                        color: Colors.color(row.colorName)
                        Text {
                            anchors.centerIn: parent
                            text: row.emoji
                            textFormat: Text.PlainText
                            font.pixelSize: 16
                        }
                    }
                }
                Column {
                    Layout.fillWidth: true
                    spacing: 1
                    Text {
                        objectName: "rowLabel"
                        width: parent.width
                        text: row.label
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 13
                        color: Styles.primary
                    }
                    Text {
                        objectName: "rowSubtitle"
                        width: parent.width
                        text: row.subtitle
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 11
                        color: Styles.secondary
                    }
                }
                Item {
                    Layout.minimumWidth: 8
                }
            }
        }
        ShowPicker {
            objectName: "showPicker"
            show: row.show
            hasAvailability: row.hasAvailability
            onEdited: value => row.page.setShow(row.actionId, value)
        }
        MaterialIcon {
            Layout.preferredWidth: 12
            Layout.preferredHeight: 12
            name: "chevron_right"
            color: Styles.secondary
            opacity: 0.7
        }
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: point => row.openMenu(point.position.x, point.position.y)
    }

    KitMenu {
        id: menu
        objectName: "rowMenu"
        KitMenuItem {
            objectName: "menuEdit"
            text: qsTr("Editar…")
            onTriggered: row.page.edit(row.actionId)
        }
        KitMenuItem {
            objectName: "menuDelete"
            text: qsTr("Apagar…")
            visible: !row.builtIn
            height: visible ? implicitHeight : 0
            onTriggered: row.page.askDelete(row.actionId)
        }
    }
}
