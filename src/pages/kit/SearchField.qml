import QtQuick
import Brimtile.Pages

// A one-line text field with a rounded border. title is its accessible
// name; placeholder shows while it is empty.
TextBox {
    property string title

    Accessible.name: title
}
