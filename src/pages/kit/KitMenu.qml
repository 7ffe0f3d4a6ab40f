import QtQuick
import QtQuick.Controls.Basic
import Brimtile.Pages

// A context menu on the kit's floating surface; its rows are KitMenuItems.
Menu {
    padding: 4
    // Kept inside the window.
    margins: 8

    delegate: KitMenuItem {}
    background: PopupSurface {
        implicitWidth: 168
        radius: 8
    }
}
