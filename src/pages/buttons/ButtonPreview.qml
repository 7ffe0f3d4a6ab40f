import QtQuick
import Brimtile.Pages

// A button at rest and pressed, side by side on the deck's backdrop.
ExamplesStrip {
    id: root
    property var draft: ({})
    caption: draft.kind === "keepAwake" ? qsTr("Como fica no deck: desligado e ligado.")
                                        : qsTr("Como fica no deck: parado e no toque.")

    DeckButtonTile {
        objectName: "restingTile"
        draft: root.draft
        pressed: false
    }
    DeckButtonTile {
        objectName: "pressedTile"
        draft: root.draft
        pressed: true
    }
}
