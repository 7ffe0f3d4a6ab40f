import QtQuick
import Brimtile.Pages

// A one-line text field over a model value: it shows value and reports
// every change of its text with edited(text), however the text changed;
// while it has the focus a change of value does not replace what is typed
// (see FieldSync). The owner writes the model.
TextBox {
    id: control
    property string value
    property alias followsWhileFocused: sync.followsWhileFocused
    signal edited(string text)

    property FieldSync keeper: FieldSync {
        id: sync
        input: control
        value: control.value
        onEdited: text => control.edited(text)
    }
}
