import QtQuick
import QtQuick.Controls.Basic
import Brimtile.Pages

// The kit's pop-up picker: a combo box drawn in the window's scheme, its
// list included.
ComboBox {
    palette.button: Styles.dark ? "#3a3a3d" : "#e6e6e8"
    palette.mid: Styles.dark ? "#4a4a4e" : "#d4d4d8"
    palette.buttonText: Styles.primary
    palette.text: Styles.primary
    palette.windowText: Styles.primary
    palette.dark: Styles.secondary
    palette.window: Styles.dark ? "#2c2c2f" : "white"
    palette.base: Styles.dark ? "#2c2c2f" : "white"
    palette.light: Styles.dark ? "#3a3a3d" : "#f2f2f4"
    palette.highlight: Colors.accentViolet
    palette.highlightedText: "white"
}
