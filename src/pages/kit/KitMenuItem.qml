import QtQuick
import QtQuick.Controls.Basic
import Brimtile.Pages

// A row of a KitMenu: primary text, white on violet while highlighted.
MenuItem {
    id: control

    implicitWidth: Math.max(160, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: 26
    leftPadding: 10
    rightPadding: 10
    font.pixelSize: 13

    Accessible.role: Accessible.MenuItem
    Accessible.name: text

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: control.highlighted ? "white" : Styles.primary
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: 5
        color: control.highlighted ? Colors.accentViolet : "transparent"
    }
}
