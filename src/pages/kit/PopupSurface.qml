import QtQuick
import Brimtile.Pages

// The background of whatever floats over a window: popups, open lists,
// menus, dialogs, sheets and tool tips. A rounded card with a hairline edge.
Rectangle {
    radius: 10
    color: Styles.surface
    border.width: 1
    border.color: Styles.dark ? Qt.rgba(1, 1, 1, 0.14) : Qt.rgba(0, 0, 0, 0.14)
}
