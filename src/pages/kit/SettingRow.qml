import QtQuick
import QtQuick.Layouts
import Brimtile.Pages

// A setting's title and optional subtitle, with its control at the end.
Item {
    id: root
    property string title
    property string sub
    default property alias trailing: trailingRow.data
    width: parent ? parent.width : implicitWidth
    implicitWidth: layout.implicitWidth
    implicitHeight: Math.max(26, layout.implicitHeight) + 14

    RowLayout {
        id: layout
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1
            Text {
                objectName: "rowTitle"
                Layout.fillWidth: true
                text: root.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 13
                color: Styles.primary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                objectName: "rowSub"
                Layout.fillWidth: true
                visible: root.sub !== ""
                text: root.sub
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 11
                color: Styles.secondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Item {
            Layout.minimumWidth: trailingRow.children.length > 0 ? 8 : 0
            Layout.preferredWidth: Layout.minimumWidth
        }
        Row {
            id: trailingRow
            spacing: 8
        }
    }
}
