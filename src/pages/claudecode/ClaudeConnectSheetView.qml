import QtQuick
import QtQuick.Controls.Basic
import Brimtile.Pages

// The connect sheet's content: the Claude Code places with a checkbox each,
// their accounts and what connecting changes in them; then, once connected,
// what was done in each. closeRequested() asks its owner to close it.
FocusScope {
    id: root
    required property ClaudeConnectPageModel sheet
    signal closeRequested()

    implicitWidth: 520
    implicitHeight: content.implicitHeight + 40

    Keys.onEscapePressed: root.closeRequested()

    // Return presses the default button: "OK" once done, else "Conectar".
    Keys.onReturnPressed: {
        if (root.sheet.isDone)
            root.closeRequested()
        else if (root.sheet.connectEnabled)
            root.sheet.connectChosen()
    }

    function outcomeOf(settings) {
        const outcomes = root.sheet.outcomes
        for (let i = 0; i < outcomes.length; ++i) {
            if (outcomes[i].place === settings)
                return outcomes[i]
        }
        return null
    }

    Column {
        id: content
        x: 20
        y: 20
        width: root.width - 40
        spacing: 14

        Text {
            objectName: "sheetTitle"
            width: parent.width
            text: qsTr("Conectar o Claude Code")
            textFormat: Text.PlainText
            font.pixelSize: 20
            font.bold: true
            color: Styles.primary
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            objectName: "sheetLead"
            width: parent.width
            text: root.sheet.isDone
                  ? qsTr("Pronto. Os números chegam na próxima resposta do Claude Code; as sessões, numa sessão nova.")
                  : qsTr("O Brimtile mexe só nas pastas marcadas. Antes, guarda uma cópia de cada settings.json em settings.json.antes-do-brimtile, e tudo sai em Conexão › Desconectar.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: Styles.secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Column {
            objectName: "jqPanel"
            visible: !root.sheet.hasJQ
            width: parent.width
            spacing: 6

            Row {
                width: parent.width
                spacing: 6
                MaterialIcon {
                    width: 16
                    height: 16
                    name: "warning"
                    color: Colors.color("orange")
                }
                Text {
                    width: parent.width - 22
                    text: qsTr("Falta o jq, um programa pequeno que o Claude Code usa para mandar os números. No macOS 15 ou mais novo ele já vem com o sistema; neste Mac, instale pelo Homebrew, no app Terminal, e volte aqui.")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    color: Colors.color("orange")
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            Row {
                spacing: 8
                TextEdit {
                    objectName: "installJQCommand"
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.sheet.installJQCommand
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    font.family: "monospace"
                    font.pixelSize: 13
                    color: Styles.primary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                PlainButton {
                    objectName: "copyJQ"
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.sheet.copyTitle
                    focusPolicy: Qt.StrongFocus
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                    Accessible.onPressAction: clicked()
                    onClicked: root.sheet.copyJQ()
                }
            }
        }
        Text {
            objectName: "noPlaces"
            visible: root.sheet.hasJQ && root.sheet.places.length === 0
            width: parent.width
            text: qsTr("Nenhuma pasta do Claude Code neste Mac. Abra o Claude Code uma vez e tente de novo.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: Styles.secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        ScrollView {
            id: scroll
            width: parent.width
            height: Math.min(340, placesColumn.implicitHeight)
            visible: root.sheet.places.length > 0
            contentWidth: availableWidth
            clip: true
            ScrollBar.vertical: KitScrollBar { parent: scroll; x: scroll.width - width; height: scroll.availableHeight }

            Column {
                id: placesColumn
                width: scroll.availableWidth
                spacing: 12

                Repeater {
                    model: root.sheet.places
                    delegate: Item {
                        id: place
                        required property var modelData
                        required property int index
                        readonly property var outcome: root.outcomeOf(modelData.settings)
                        width: placesColumn.width
                        implicitHeight: root.sheet.isDone ? doneColumn.implicitHeight : choice.implicitHeight

                        CheckBox {
                            id: choice
                            objectName: "place" + place.index
                            visible: !root.sheet.isDone
                            width: parent.width
                            enabled: place.modelData.isReadable
                            checked: root.sheet.chosen.indexOf(place.modelData.settings) >= 0
                            focusPolicy: Qt.StrongFocus
                            padding: 0
                            text: place.modelData.name
                            indicator: Rectangle {
                                x: 0
                                y: 1
                                implicitWidth: 16
                                implicitHeight: 16
                                radius: 4
                                color: choice.checked ? Colors.accentViolet : "transparent"
                                border.width: choice.checked ? 0 : 1
                                border.color: Styles.secondary
                                opacity: choice.enabled ? 1 : 0.4
                                Rectangle {
                                    anchors.fill: parent
                                    anchors.margins: -3
                                    radius: 6
                                    color: "transparent"
                                    border.width: choice.visualFocus ? 2 : 0
                                    border.color: Colors.accentViolet
                                }
                                MaterialIcon {
                                    anchors.centerIn: parent
                                    width: 14
                                    height: 14
                                    visible: choice.checked
                                    name: "check"
                                    color: "white"
                                }
                            }
                            onToggled: {
                                root.sheet.choose(place.modelData.settings, checked)
                                checked = Qt.binding(() => root.sheet.chosen.indexOf(place.modelData.settings) >= 0)
                            }
                            Accessible.role: Accessible.CheckBox
                            Accessible.name: place.modelData.name
                            Accessible.checkable: true
                            Accessible.checked: checked
                            Accessible.onToggleAction: toggle(), toggled()
                            Accessible.onPressAction: toggle(), toggled()

                            contentItem: Column {
                                leftPadding: choice.indicator.width + 8
                                spacing: 3
                                Text {
                                    width: choice.width - choice.indicator.width - 8
                                    text: place.modelData.name
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                    font.pixelSize: 13
                                    font.weight: Font.DemiBold
                                    color: Styles.primary
                                    opacity: choice.enabled ? 1 : 0.5
                                }
                                Text {
                                    visible: place.modelData.sharedLine !== undefined
                                    width: choice.width - choice.indicator.width - 8
                                    text: place.modelData.sharedLine || ""
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                    font.pixelSize: 12
                                    color: Styles.secondary
                                }
                                Repeater {
                                    model: place.modelData.accounts
                                    delegate: TextEdit {
                                        required property string modelData
                                        width: choice.width - choice.indicator.width - 8
                                        text: modelData
                                        textFormat: TextEdit.PlainText
                                        readOnly: true
                                        selectByMouse: true
                                        wrapMode: TextEdit.Wrap
                                        font.pixelSize: 12
                                        color: Styles.secondary
                                    }
                                }
                                Repeater {
                                    model: place.modelData.plan
                                    delegate: Text {
                                        required property string modelData
                                        width: choice.width - choice.indicator.width - 8
                                        text: modelData
                                        textFormat: Text.PlainText
                                        wrapMode: Text.Wrap
                                        font.pixelSize: 12
                                        color: Styles.secondary
                                    }
                                }
                            }
                        }

                        Column {
                            id: doneColumn
                            visible: root.sheet.isDone
                            width: parent.width
                            spacing: 3
                            Text {
                                width: parent.width
                                text: place.modelData.name
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font.pixelSize: 13
                                font.weight: Font.DemiBold
                                color: Styles.primary
                            }
                            Repeater {
                                model: place.outcome ? place.outcome.lines : [qsTr("Não marcada: ficou como estava.")]
                                delegate: Row {
                                    required property string modelData
                                    readonly property bool warns: place.outcome !== null && place.outcome.warning
                                    spacing: 6
                                    MaterialIcon {
                                        visible: place.outcome !== null
                                        width: 14
                                        height: 14
                                        name: parent.warns ? "warning" : "check"
                                        color: parent.warns ? Colors.color("orange") : Styles.secondary
                                    }
                                    Text {
                                        objectName: "outcomeLine"
                                        width: doneColumn.width - 20
                                        text: parent.modelData
                                        textFormat: Text.PlainText
                                        wrapMode: Text.Wrap
                                        font.pixelSize: 12
                                        color: parent.warns ? Colors.color("orange") : Styles.secondary
                                        Accessible.role: Accessible.StaticText
                                        Accessible.name: text
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        Row {
            objectName: "sheetProblem"
            visible: root.sheet.problem !== ""
            width: parent.width
            spacing: 6
            MaterialIcon {
                width: 16
                height: 16
                name: "warning"
                color: Colors.color("red")
            }
            Text {
                width: parent.width - 22
                text: root.sheet.problem
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 13
                color: Styles.destructiveText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        Row {
            anchors.right: parent.right
            spacing: 8
            PlainButton {
                objectName: "sheetCancel"
                anchors.verticalCenter: parent.verticalCenter
                visible: !root.sheet.isDone
                text: qsTr("Cancelar")
                focusPolicy: Qt.StrongFocus
                Accessible.role: Accessible.Button
                Accessible.name: text
                Accessible.onPressAction: clicked()
                onClicked: root.closeRequested()
            }
            CapsuleButton {
                objectName: "sheetConnect"
                anchors.verticalCenter: parent.verticalCenter
                visible: !root.sheet.isDone
                text: qsTr("Conectar")
                enabled: root.sheet.connectEnabled
                onClicked: root.sheet.connectChosen()
            }
            CapsuleButton {
                objectName: "sheetOK"
                anchors.verticalCenter: parent.verticalCenter
                visible: root.sheet.isDone
                text: qsTr("OK")
                onClicked: root.closeRequested()
            }
        }
    }
}
