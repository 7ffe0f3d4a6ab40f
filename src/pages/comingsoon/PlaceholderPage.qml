import QtQuick
import Brimtile.Pages

// A page whose content is still to come: its title and what it is for.
Column {
    id: root
    property string title
    property string about
    spacing: 16

    PageHero {
        width: root.width
        title: root.title
        about: root.about
    }
}
