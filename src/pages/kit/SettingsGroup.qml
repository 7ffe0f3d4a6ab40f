import QtQuick
import Brimtile.Pages

// A titled card of setting rows with an optional note under it.
Column {
    id: root
    property string title
    property string note
    default property alias rows: rowsColumn.data
    spacing: 6

    Text {
        objectName: "groupTitle"
        visible: root.title !== ""
        leftPadding: 2
        text: root.title.toUpperCase()
        textFormat: Text.PlainText
        font.pixelSize: 10
        font.weight: Font.DemiBold
        font.letterSpacing: 0.6
        color: Styles.secondary
        Accessible.role: Accessible.Heading
        Accessible.name: root.title
    }
    Rectangle {
        objectName: "groupCard"
        width: root.width
        height: rowsColumn.implicitHeight + 8
        radius: 14
        color: Styles.dark ? Qt.rgba(1, 1, 1, 0.05) : Qt.rgba(0, 0, 0, 0.025)

        Column {
            id: rowsColumn
            x: 16
            y: 4
            width: parent.width - 32
        }
    }
    Text {
        objectName: "groupNote"
        visible: root.note !== ""
        width: root.width
        leftPadding: 2
        text: root.note
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 11
        color: Styles.secondary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
