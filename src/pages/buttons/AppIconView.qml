import QtQuick
import Brimtile.Pages

// The icon of an installed app (by desktop-file id), 18 × 18; nothing, and
// no space, when the app is not installed or has no icon. Looked up again
// whenever appId or refresh changes.
Item {
    id: root
    required property string appId
    property int refresh: 0

    readonly property bool shown: icon.status === Image.Ready
    implicitWidth: shown ? 18 : 0
    implicitHeight: shown ? 18 : 0
    width: implicitWidth
    height: implicitHeight
    Accessible.ignored: true

    Image {
        id: icon
        objectName: "appIcon"
        anchors.fill: parent
        source: root.appId !== "" ? "image://appicon/" + root.appId + "?r=" + root.refresh : ""
        sourceSize: Qt.size(36, 36)
        cache: false
        asynchronous: false
        smooth: true
        visible: root.shown
    }
}
