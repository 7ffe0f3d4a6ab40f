import QtQuick
import Brimtile.Pages

// Records a keyboard shortcut: a click starts recording, the next key with
// its modifiers is reported with recorded() and ends it; Escape alone, a
// second click or the recorder leaving the screen end it with nothing
// recorded. While recording every key goes to the recorder only.
PlainButton {
    id: root
    // The draft's shortcut as people read it ("" when it has none).
    required property string keyDisplay
    // The editor writes these into its draft (key code, modifier flags,
    // display text).
    signal recorded(int keyCode, real modifiers, string display)
    readonly property bool recording: recorder.recording

    minimumWidth: 110
    monospaced: !recording && keyDisplay !== ""
    text: recording ? qsTr("Aperte as teclas…") : (keyDisplay !== "" ? keyDisplay : qsTr("Gravar atalho"))
    onClicked: recorder.toggle()
    onVisibleChanged: if (!visible) recorder.stop()
    Component.onDestruction: recorder.stop()

    Accessible.name: keyDisplay !== "" ? qsTr("Atalho %@, clique para gravar outro").replace("%@", keyDisplay)
                                       : qsTr("Gravar atalho")

    ShortcutRecorderModel {
        id: recorder
        objectName: "recorderModel"
        onRecorded: (keyCode, modifiers, display) => root.recorded(keyCode, modifiers, display)
    }
}
