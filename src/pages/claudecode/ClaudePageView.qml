import QtQuick
import QtQuick.Controls.Basic
import Brimtile.Pages

// The Claude Code page: the welcome layout until Claude Code has posted,
// then the connected layout with the widget's settings, the accounts and the
// connection. The connect sheet opens over the whole window.
Column {
    id: root
    // The page acts on the connection (the connect sheet, the notices, the
    // token, the disconnection); the layouts draw its three models.
    required property ClaudeCodePage page
    required property ClaudeWelcomeModel welcomeModel
    required property ClaudeConnectedModel connectedModel
    required property ClaudeOptionsModel optionsModel

    objectName: "claudePageView"
    // View state, fresh on every visit.
    property string pane: "limits"
    property bool showsColors: false

    spacing: 16

    Loader {
        id: layoutLoader
        objectName: root.page.connected ? "connectedLayout" : "welcomeLayout"
        width: root.width
        sourceComponent: root.page.connected ? connectedLayout : welcomeLayout
    }

    ClaudeConnectPopup {
        id: sheetPopup
        holder: root.page.connectSheet
    }

    ConfirmDialog {
        id: disconnectDialog
        title: qsTr("Desconectar o Claude Code?")
        message: qsTr("O Brimtile tira o que acrescentou no Claude Code e apaga o que chegou. Dá para conectar de novo aqui mesmo.")
        confirmText: qsTr("Desconectar")
        confirmName: "confirmDisconnect"
        cancelName: "cancelDisconnect"
        onConfirmed: root.page.disconnect()
    }

    Component {
        id: welcomeLayout
        Column {
            spacing: 16

            PageHero {
                width: parent.width
                title: "Claude Code"
                about: root.welcomeModel.about
            }
            ClaudeNoticesView {
                width: parent.width
                notices: root.page.notices
                onPressed: noticeID => root.page.pressNotice(noticeID)
            }
            ClaudeBanner {
                objectName: "claudeBanner"
                width: parent.width
                limits: Component {
                    ClaudeExamples {
                        rows: root.welcomeModel.sampleRows
                        accounts: root.welcomeModel.sampleAccounts
                        lines: root.welcomeModel.sampleLines
                        yellow: root.optionsModel.yellow
                        red: root.optionsModel.red
                    }
                }
            }
            SettingsGroup {
                width: parent.width
                title: qsTr("O que ligar")
                SettingRow {
                    title: qsTr("Limites")
                    sub: qsTr("5h, semana, contexto e sessão. Altera o script da statusline.")
                    RowToggle {
                        objectName: "wantsLimits"
                        anchors.verticalCenter: parent.verticalCenter
                        label: qsTr("Limites")
                        isOn: root.welcomeModel.wantsLimits
                        onEdited: on => root.welcomeModel.wantsLimits = on
                    }
                }
                RowDivider {}
                SettingRow {
                    title: qsTr("Sessões")
                    sub: qsTr("Executando, esperando você ou terminou. Altera o settings.json.")
                    RowToggle {
                        objectName: "wantsSessions"
                        anchors.verticalCenter: parent.verticalCenter
                        label: qsTr("Sessões")
                        isOn: root.welcomeModel.wantsSessions
                        onEdited: on => root.welcomeModel.wantsSessions = on
                    }
                }
            }
            Row {
                spacing: 10
                CapsuleButton {
                    objectName: "connectButton"
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.welcomeModel.connectTitle
                    enabled: root.welcomeModel.canConnect
                    onClicked: root.page.connectClaude()
                }
                PlainButton {
                    objectName: "cancelConnection"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.welcomeModel.showsCancel
                    text: qsTr("Cancelar")
                    focusPolicy: Qt.StrongFocus
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                    Accessible.onPressAction: clicked()
                    onClicked: root.page.disconnect()
                }
            }
            Text {
                objectName: "welcomeStatus"
                width: parent.width
                text: root.welcomeModel.statusText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 11
                color: Styles.secondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Repeater {
                model: root.page.disconnectProblems
                delegate: Text {
                    required property string modelData
                    objectName: "disconnectProblem"
                    width: parent.width
                    text: modelData
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 11
                    color: Colors.color("orange")
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
    }

    Component {
        id: connectedLayout
        Column {
            id: connected
            spacing: 16

            Row {
                width: parent.width
                spacing: 10
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - showLabel.width - showPicker.width - 2 * parent.spacing - 12
                    spacing: 2
                    PageHero {
                        width: parent.width
                        title: "Claude Code"
                        bottomPadding: 0
                    }
                    Row {
                        spacing: 5
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            anchors.verticalCenterOffset: -1.5
                            width: 7
                            height: 7
                            radius: 3.5
                            color: Colors.color("green")
                        }
                        Text {
                            objectName: "connectedHeader"
                            text: root.connectedModel.headerText
                            textFormat: Text.PlainText
                            font.pixelSize: 13
                            color: Styles.secondary
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                }
                Text {
                    id: showLabel
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Mostrar no deck")
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: Styles.secondary
                }
                ShowPicker {
                    id: showPicker
                    objectName: "showPicker"
                    anchors.verticalCenter: parent.verticalCenter
                    hasAvailability: true
                    show: root.optionsModel.show
                    onEdited: value => root.optionsModel.setShow(value)
                }
            }

            ClaudeNoticesView {
                width: parent.width
                notices: root.page.notices
                onPressed: noticeID => root.page.pressNotice(noticeID)
            }

            SettingsGroup {
                objectName: "staleGroup"
                visible: root.optionsModel.show === "whenAvailable"
                width: parent.width
                note: qsTr("Quando some, a casa fica vazia e as outras não se mexem.")
                SettingRow {
                    title: qsTr("Considerar indisponível depois de")
                    sub: root.optionsModel.staleSubtitle
                    PickerBox {
                        id: stalePicker
                        objectName: "stalePicker"
                        readonly property var choices: [
                            { value: 15, text: qsTr("15 minutos") },
                            { value: 30, text: qsTr("30 minutos") },
                            { value: 60, text: qsTr("1 hora") },
                            { value: 300, text: qsTr("5 horas") }
                        ]
                        anchors.verticalCenter: parent.verticalCenter
                        model: choices
                        textRole: "text"
                        valueRole: "value"
                        currentIndex: choices.findIndex(c => c.value === root.optionsModel.staleMinutes)
                        displayText: currentIndex < 0 ? "" : currentText
                        implicitContentWidthPolicy: ComboBox.WidestText
                        font.pixelSize: 13
                        focusPolicy: Qt.StrongFocus
                        onActivated: index => {
                            root.optionsModel.setStaleMinutes(choices[index].value)
                            currentIndex = Qt.binding(() => choices.findIndex(c => c.value === root.optionsModel.staleMinutes))
                        }
                        Accessible.role: Accessible.ComboBox
                        Accessible.name: qsTr("Considerar indisponível depois de")
                    }
                }
            }
            Text {
                objectName: "neverNote"
                visible: root.optionsModel.show === "never"
                width: parent.width
                text: qsTr("Fica fora da galeria e das casas onde já estava.")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 11
                color: Styles.secondary
            }

            Item {
                width: parent.width
                height: tabs.implicitHeight
                PaneTabs {
                    id: tabs
                    objectName: "paneTabs"
                    anchors.horizontalCenter: parent.horizontalCenter
                    selection: root.pane
                    tabs: [
                        { value: "limits", title: qsTr("Limites") },
                        { value: "sessions", title: qsTr("Sessões") },
                        { value: "accounts", title: qsTr("Contas") }
                    ]
                    onEdited: value => root.pane = value
                }
            }

            Loader {
                objectName: "pane_" + root.pane
                width: parent.width
                sourceComponent: {
                    if (root.pane === "limits")
                        return root.connectedModel.limitsOn ? limitsPane : limitsConnectRow
                    if (root.pane === "sessions")
                        return root.connectedModel.sessionsConnected ? sessionsPane : sessionsConnectRow
                    return accountsPane
                }
            }
        }
    }

    component ConnectRow: SettingsGroup {
        id: connectRow
        required property ClaudeCodePage page
        property string part
        note: qsTr("O Brimtile mostra antes o que vai mudar. Depois, mande uma mensagem numa sessão nova.")
        SettingRow {
            title: connectRow.part === "limits" ? qsTr("Ligar os limites") : qsTr("Ligar as sessões")
            sub: connectRow.part === "limits"
                 ? qsTr("5h, semana, contexto e sessão. Altera o script da statusline.")
                 : qsTr("Executando, esperando você ou terminou. Altera o settings.json.")
            CapsuleButton {
                objectName: "connectPart"
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Ligar…")
                enabled: connectRow.page.serverRunning
                onClicked: connectRow.page.connectPart(connectRow.part)
            }
        }
    }

    Component {
        id: limitsConnectRow
        ConnectRow { part: "limits"; page: root.page }
    }
    Component {
        id: sessionsConnectRow
        ConnectRow { part: "sessions"; page: root.page }
    }

    Component {
        id: limitsPane
        Column {
            spacing: 16

            SizeStage {
                objectName: "limitsSizeStage"
                width: parent.width
                span: root.optionsModel.groupSpan
                onEdited: span => root.optionsModel.setGroupSpan(span)
                one: Component {
                    ClaudeExamples {
                        only: 1
                        rows: root.optionsModel.exampleRows
                        accounts: root.optionsModel.exampleAccounts
                        lines: root.optionsModel.chosenLines
                        yellow: root.optionsModel.yellow
                        red: root.optionsModel.red
                    }
                }
                two: Component {
                    ClaudeExamples {
                        only: 2
                        rows: root.optionsModel.exampleRows
                        accounts: root.optionsModel.exampleAccounts
                        lines: root.optionsModel.chosenLines
                        yellow: root.optionsModel.yellow
                        red: root.optionsModel.red
                    }
                }
            }

            SettingsGroup {
                width: parent.width
                title: qsTr("O que o widget mostra")
                note: qsTr("Para ver as contas lado a lado, ponha o modelo Comparar no deck: Editar › Adicionar › Claude Code.")
                SettingRow {
                    title: qsTr("Conta")
                    PickerBox {
                        id: accountPicker
                        objectName: "accountPicker"
                        anchors.verticalCenter: parent.verticalCenter
                        model: root.optionsModel.accountChoices
                        textRole: "title"
                        valueRole: "value"
                        currentIndex: root.optionsModel.accountIndex
                        displayText: currentIndex < 0 ? "" : currentText
                        implicitContentWidthPolicy: ComboBox.WidestText
                        font.pixelSize: 13
                        focusPolicy: Qt.StrongFocus
                        onActivated: index => {
                            root.optionsModel.setAccount(root.optionsModel.accountChoices[index].value)
                            currentIndex = Qt.binding(() => root.optionsModel.accountIndex)
                        }
                        Accessible.role: Accessible.ComboBox
                        Accessible.name: qsTr("Conta")
                    }
                }
                RowDivider {}
                SettingRow {
                    title: qsTr("Linhas")
                    sub: root.optionsModel.linesNote
                    Row {
                        objectName: "lineChips"
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        Repeater {
                            model: root.optionsModel.lineChips
                            delegate: LineChip {
                                required property var modelData
                                objectName: "lineChip_" + modelData.id
                                title: modelData.title
                                name: modelData.name
                                isOn: modelData.on
                                enabled: modelData.enabled
                                onClicked: root.optionsModel.toggleLine(modelData.id)
                            }
                        }
                    }
                }
            }

            Column {
                width: parent.width
                spacing: 6
                Button {
                    objectName: "colorsDisclosure"
                    flat: true
                    padding: 0
                    text: qsTr("Cores dos níveis")
                    focusPolicy: Qt.StrongFocus
                    onClicked: root.showsColors = !root.showsColors
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                    Accessible.onPressAction: clicked()
                    background: Item {}
                    contentItem: Row {
                        spacing: 4
                        MaterialIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 16
                            height: 16
                            name: root.showsColors ? "keyboard_arrow_down" : "chevron_right"
                            color: root.showsColors ? Styles.primary : Styles.secondary
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: qsTr("Cores dos níveis")
                            textFormat: Text.PlainText
                            font.pixelSize: 13
                            color: root.showsColors ? Styles.primary : Styles.secondary
                        }
                    }
                }
                SettingsGroup {
                    visible: root.showsColors
                    width: parent.width
                    SettingRow {
                        title: qsTr("Amarelo a partir de")
                        PercentStepper {
                            objectName: "yellowStepper"
                            anchors.verticalCenter: parent.verticalCenter
                            label: qsTr("Amarelo a partir de")
                            value: root.optionsModel.yellow
                            from: 5
                            to: 100
                            onEdited: value => root.optionsModel.setYellow(value)
                        }
                    }
                    RowDivider {}
                    SettingRow {
                        title: qsTr("Vermelho a partir de")
                        PercentStepper {
                            objectName: "redStepper"
                            anchors.verticalCenter: parent.verticalCenter
                            label: qsTr("Vermelho a partir de")
                            value: root.optionsModel.red
                            from: 5
                            to: 100
                            onEdited: value => root.optionsModel.setRed(value)
                        }
                    }
                }
            }
        }
    }

    Component {
        id: sessionsPane
        Column {
            spacing: 16
            SizeStage {
                objectName: "sessionsSizeStage"
                width: parent.width
                span: root.optionsModel.sessionsSpan
                onEdited: span => root.optionsModel.setSessionsSpan(span)
                one: Component { SessionExamples { only: 1 } }
                two: Component { SessionExamples { only: 2 } }
            }
            Text {
                width: parent.width
                text: qsTr("Um widget à parte: adicione no deck, em Editar › +. Mostra até 3 sessões, as mais urgentes primeiro.")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 11
                color: Styles.secondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }

    Component {
        id: accountsPane
        Column {
            spacing: 16
            SettingsGroup {
                width: parent.width
                title: qsTr("Contas")
                note: qsTr("Cada pasta de configuração do Claude Code é uma conta. Quem troca com /login, na mesma pasta, vê os números da última usada.")
                Repeater {
                    model: root.connectedModel.accounts
                    delegate: Column {
                        id: accountEntry
                        required property int index
                        required property string sourceId
                        required property string name
                        required property string lastPost
                        width: parent ? parent.width : 0
                        RowDivider { visible: accountEntry.index > 0 }
                        FeedSourceRow {
                            objectName: "account_" + accountEntry.sourceId
                            width: parent.width
                            accounts: root.connectedModel.accounts
                            sourceId: accountEntry.sourceId
                            name: accountEntry.name
                            lastPost: accountEntry.lastPost
                        }
                    }
                }
            }
            SettingsGroup {
                width: parent.width
                title: qsTr("Conexão")
                SettingRow {
                    title: qsTr("Trocar o token")
                    sub: qsTr("Grava um token novo para o que já está ligado. O anterior vale até o novo chegar.")
                    PlainButton {
                        objectName: "changeToken"
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.page.tokenTitle
                        enabled: root.page.serverRunning
                        focusPolicy: Qt.StrongFocus
                        Accessible.role: Accessible.Button
                        Accessible.name: text
                        Accessible.onPressAction: clicked()
                        onClicked: root.page.changeToken()
                    }
                }
                RowDivider {}
                SettingRow {
                    title: qsTr("Desconectar")
                    sub: qsTr("Tira o que o Brimtile acrescentou no Claude Code (a statusline volta a ser a sua, e os avisos saem), para de receber e apaga o que chegou.")
                    PlainButton {
                        id: disconnectButton
                        objectName: "disconnect"
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Desconectar…")
                        focusPolicy: Qt.StrongFocus
                        Accessible.role: Accessible.Button
                        Accessible.name: text
                        Accessible.onPressAction: clicked()
                        destructive: true
                        onClicked: disconnectDialog.open()
                    }
                }
            }
        }
    }
}
