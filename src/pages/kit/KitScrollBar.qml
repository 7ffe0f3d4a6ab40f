import QtQuick
import QtQuick.Controls.Basic
import Brimtile.Pages

// A thin rounded scroll bar in the window's scheme, shown while scrolling
// (or always, with ScrollBar.AlwaysOn) when there is something to scroll.
ScrollBar {
    id: control
    padding: 2
    minimumSize: 0.05

    contentItem: Rectangle {
        implicitWidth: 7
        implicitHeight: 7
        radius: width / 2
        color: Styles.primaryAt(control.pressed ? 0.55 : (control.hovered ? 0.45 : 0.32))
        opacity: control.size < 1 && (control.policy === ScrollBar.AlwaysOn || control.active) ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
    }
    background: Item {}
}
