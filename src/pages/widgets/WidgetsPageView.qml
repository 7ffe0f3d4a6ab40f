import QtQuick
import Brimtile.Pages

// The widgets page: the computer's statistics the deck can show, one card
// each, in as many columns of at least 256 points as the width holds.
Column {
    id: root
    required property WidgetCardsModel cards
    readonly property int columns: Kit.adaptiveColumns(width, 256, 12)
    readonly property real columnWidth: (width - 12 * (columns - 1)) / columns

    spacing: 16

    PageHero {
        width: root.width
        title: qsTr("Widgets")
        about: qsTr("Os números do Mac no deck. Clique num exemplo para escolher o tamanho que o widget tem ao ser adicionado.")
    }

    Grid {
        objectName: "widgetGrid"
        columns: root.columns
        columnSpacing: 12
        rowSpacing: 12
        verticalItemAlignment: Grid.AlignTop

        Repeater {
            model: root.cards
            delegate: WidgetCardView {
                width: root.columnWidth
                cards: root.cards
            }
        }
    }
}
