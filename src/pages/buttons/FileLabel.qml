import QtQuick
import Brimtile.Pages

// A bookmarked file or folder: its icon and name, or "<name> (não
// encontrado)" in the secondary colour when it is gone. The bookmark is
// resolved again whenever bookmark, name or refresh changes (a page that
// redraws on a timer bumps refresh).
Row {
    id: root
    required property var bookmark
    required property string name
    property int refresh: 0
    // The widest the name may get before it is shortened in the middle.
    property real maximumWidth: 260
    readonly property var info: { root.refresh; return EditorKit.fileLabel(root.bookmark, root.name) }
    readonly property bool present: info.present

    spacing: 6

    MaterialIcon {
        objectName: "fileIcon"
        visible: root.present
        width: 18
        height: 18
        anchors.verticalCenter: parent.verticalCenter
        name: root.info.icon
        color: Styles.secondary
    }
    Text {
        objectName: "fileText"
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, root.maximumWidth)
        text: root.info.text
        textFormat: Text.PlainText
        elide: Text.ElideMiddle
        maximumLineCount: 1
        font.pixelSize: 13
        color: root.present ? Styles.primary : Styles.secondary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
