import QtQuick
import QtQuick.Controls.Basic
import Brimtile.Pages

// The Claude Code notices (a new account, a connection that changed, hooks
// of an older version), each with "Agora não" where it can be turned down
// and its main button. Shows nothing while there is no such notice.
// pressed(id) reports a press of a notice's main button to the page.
Column {
    id: root
    required property ClaudeNoticesPageModel notices
    signal pressed(string noticeID)

    visible: notices.rows.length > 0
    height: visible ? implicitHeight : 0
    spacing: 6

    SettingsGroup {
        width: root.width
        Repeater {
            model: root.notices.rows
            delegate: Column {
                id: entry
                required property var modelData
                required property int index
                width: parent ? parent.width : 0

                RowDivider { visible: entry.index > 0 }
                SettingRow {
                    objectName: "notice_" + entry.modelData.id
                    title: entry.modelData.title
                    sub: entry.modelData.detail

                    PlainButton {
                        objectName: "noticeLater"
                        visible: entry.modelData.canDismiss
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Agora não")
                        focusPolicy: Qt.StrongFocus
                        Accessible.role: Accessible.Button
                        Accessible.name: text
                        Accessible.onPressAction: clicked()
                        onClicked: root.notices.dismiss(entry.modelData.id)
                    }
                    CapsuleButton {
                        objectName: "noticeAction"
                        anchors.verticalCenter: parent.verticalCenter
                        text: entry.modelData.action
                        enabled: entry.modelData.actionEnabled
                        onClicked: root.pressed(entry.modelData.id)
                    }
                }
            }
        }
    }
    Text {
        objectName: "noticesProblem"
        visible: root.notices.problem !== ""
        width: root.width
        leftPadding: 2
        text: root.notices.problem
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 11
        color: Colors.color("orange")
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
