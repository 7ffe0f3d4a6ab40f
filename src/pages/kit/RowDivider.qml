import QtQuick
import Brimtile.Pages

// The thin line between two setting rows.
Rectangle {
    width: parent ? parent.width : 0
    height: 1
    color: Styles.separator
    Accessible.ignored: true
}
