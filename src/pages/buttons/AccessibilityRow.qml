import QtQuick
import Brimtile.Pages

// Whether the app can press keys in this session, as a form row: allowed,
// not asked, being asked, refused, or impossible here. Where the desktop asks
// the user (remote control on Wayland), "Pedir permissão…" makes it ask. The
// model asks again every second while the row is on screen.
SettingRow {
    id: root
    required property KeyAccessModel model

    title: qsTr("Acessibilidade")
    sub: model.subtitle

    Component.onCompleted: model.active = Qt.binding(() => root.visible)
    Component.onDestruction: if (model) model.active = false

    Row {
        objectName: "accessAllowed"
        visible: root.model.allowed
        spacing: 4
        MaterialIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            name: "check_circle"
            color: "#34c759"
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.model.stateText
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: "#34c759"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    Row {
        objectName: "accessMissing"
        visible: !root.model.allowed && root.model.stateText !== ""
        spacing: 4
        MaterialIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            name: root.model.state === "asking" ? "hourglass_empty" : "block"
            color: Styles.secondary
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.model.stateText
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: Styles.secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    RowButton {
        objectName: "askAccessButton"
        visible: root.model.canAsk
        text: qsTr("Pedir permissão…")
        onClicked: root.model.requestAccess()
    }
}
