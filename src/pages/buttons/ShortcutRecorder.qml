import QtQuick
import Brimtile.Pages

// Records a keyboard shortcut: a click starts recording, the next key with
// its modifiers is reported with recorded() and ends it; Escape alone, a
// second click or the recorder leaving the screen end it with nothing
// recorded. While recording every key goes to the recorder only; a key that
// cannot be recorded is named as such and recording goes on.
PlainButton {
    id: root
    // The draft's shortcut as the desktop writes it ("Ctrl+Shift+K"; ""
    // when it has none).
    required property string shortcutText
    // The editor writes these into its draft (key code, modifier flags,
    // display text).
    signal recorded(int keyCode, real modifiers, string display)
    readonly property bool recording: recorder.recording

    minimumWidth: 110
    monospaced: !recording && shortcutText !== ""
    text: recording ? (recorder.refusal !== "" ? recorder.refusal : qsTr("Aperte as teclas…"))
                    : (shortcutText !== "" ? shortcutText : qsTr("Gravar atalho"))
    onClicked: recorder.toggle()
    onVisibleChanged: if (!visible) recorder.stop()
    Component.onDestruction: recorder.stop()

    Accessible.name: shortcutText !== "" ? qsTr("Atalho %@, clique para gravar outro").replace("%@", shortcutText)
                                       : qsTr("Gravar atalho")

    ShortcutRecorderModel {
        id: recorder
        objectName: "recorderModel"
        onRecorded: (keyCode, modifiers, display) => root.recorded(keyCode, modifiers, display)
    }
}
