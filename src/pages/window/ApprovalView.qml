import QtQuick
import QtQuick.Controls.Basic
import Brimtile.Pages

// The approval window's content: the app's icon and, while a device waits,
// the question for the oldest request, where it came from, and "Recusar"
// and "Permitir". Neither button is the default one; Escape refuses.
FocusScope {
    id: root
    required property ApprovalModel approval

    width: 340
    height: column.implicitHeight + 48
    focus: true

    Keys.onEscapePressed: event => {
        if (approval.hasRequest)
            approval.refuse()
        event.accepted = true
    }

    Rectangle {
        anchors.fill: parent
        color: Styles.dark ? Colors.windowBackground : Styles.lightDetailBackground
    }

    Column {
        id: column
        x: 24
        y: 24
        width: parent.width - 48
        spacing: 14

        SvgImage {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 64
            height: 64
            source: ":/Brimtile/Pages/brand/brimtile.svg"
            Accessible.ignored: true
        }

        Text {
            objectName: "approvalQuestion"
            visible: root.approval.hasRequest
            width: parent.width
            text: root.approval.question
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: Styles.primary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Text {
            objectName: "approvalDetail"
            visible: root.approval.hasRequest
            width: parent.width
            text: root.approval.detail
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 12
            color: Styles.secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Row {
            visible: root.approval.hasRequest
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12

            CapsuleButton {
                objectName: "refuseButton"
                text: qsTr("Recusar")
                fill: Styles.selectionFill
                textColor: Styles.primary
                topPadding: 9
                bottomPadding: 9
                leftPadding: 22
                rightPadding: 22
                onClicked: root.approval.refuse()
            }
            CapsuleButton {
                objectName: "allowButton"
                text: qsTr("Permitir")
                fill: Styles.selectionFill
                textColor: Styles.primary
                topPadding: 9
                bottomPadding: 9
                leftPadding: 22
                rightPadding: 22
                onClicked: root.approval.allow()
            }
        }
    }
}
