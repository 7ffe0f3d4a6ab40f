import QtQuick
import Brimtile.Pages

// The external monitor's current input, read once when the row is made.
SettingRow {
    id: root
    required property MonitorNowModel model

    title: qsTr("Entrada agora")

    Text {
        objectName: "monitorNow"
        text: root.model.text
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: root.model.hasInput ? Styles.primary : Styles.secondary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
