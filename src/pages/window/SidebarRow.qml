import QtQuick
import Brimtile.Pages

// One sidebar row: chip, title and, above 0, a count badge. Rows under
// "Em breve" are dimmed until chosen.
Item {
    id: root
    property string title
    property string icon
    property int badge: 0
    property bool soon: false
    property bool isCurrent: false
    property bool reduceMotion: false
    signal chosen()

    height: 30
    activeFocusOnTab: true
    Keys.onSpacePressed: chosen()
    Keys.onReturnPressed: chosen()

    Accessible.role: Accessible.ListItem
    Accessible.name: badge > 0 ? title + " (" + badge + ")" : title
    Accessible.selectable: true
    Accessible.selected: isCurrent
    Accessible.focusable: true
    Accessible.onPressAction: chosen()

    HoverHighlight {
        id: hover
        anchors.leftMargin: 8
        anchors.rightMargin: 8
    }
    Rectangle {
        objectName: "rowSelection"
        anchors.fill: parent
        radius: 7
        // The selection follows the keyboard focus, so it also marks the
        // focused row.
        color: root.isCurrent ? Styles.selectionFill : "transparent"
    }
    SidebarChip {
        id: chip
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        size: 22
        icon: root.icon
        isLit: root.isCurrent
        reduceMotion: root.reduceMotion
        opacity: root.soon && !root.isCurrent ? 0.6 : 1
    }
    Text {
        objectName: "rowTitle"
        anchors.left: chip.right
        anchors.leftMargin: 8
        anchors.right: badgeBox.visible ? badgeBox.left : parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: root.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.pixelSize: 13
        color: root.soon && !root.isCurrent ? Styles.secondary : Styles.primary
    }
    Rectangle {
        id: badgeBox
        objectName: "rowBadge"
        visible: root.badge > 0
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(height, badgeText.implicitWidth + 12)
        height: 18
        radius: 9
        color: Styles.primaryAt(0.1)
        Text {
            id: badgeText
            anchors.centerIn: parent
            text: root.badge
            font.pixelSize: 11
            font.weight: Font.DemiBold
            color: Styles.secondary
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: root.chosen()
    }
}
