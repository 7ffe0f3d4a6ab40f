import QtQuick

// Keeps a text field (a TextField or a TextArea) and a model value in step
// without a binding between them, so that the two cannot loop. Every change
// of the field's text, typed, pasted or set by an assistive tool through
// the accessibility interface, is reported with edited(text). A change of
// value is shown in the field unless the field has the focus, so what the
// user is typing is never replaced (followsWhileFocused shows it at once,
// for a model that rewrites what is typed); when the focus leaves, the
// field shows the value.
QtObject {
    id: sync
    required property Item input
    property string value
    property bool followsWhileFocused: false
    signal edited(string text)

    function show() {
        if (input.text !== value)
            input.text = value
    }

    onValueChanged: if (followsWhileFocused || !input.activeFocus) show()
    Component.onCompleted: show()

    property Connections watcher: Connections {
        target: sync.input
        function onTextChanged() {
            if (sync.input.text !== sync.value)
                sync.edited(sync.input.text)
        }
        function onActiveFocusChanged() {
            if (!sync.input.activeFocus)
                sync.show()
        }
    }
}
