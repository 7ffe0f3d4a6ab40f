import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Brimtile.Pages

// The general page: whether the deck is on the air and where, the devices,
// a retry when every port is busy, the Claude Code offer, this computer's
// two switches, and the version with software updates and quitting.
Column {
    id: root
    required property GeneralPage page
    required property UpdatesModel updates
    spacing: 16

    // A button of the status card, at the kit's capsule size.
    component CardButton: RowButton {
        leftPadding: 16
        rightPadding: 16
        topPadding: 7
        bottomPadding: 7
    }

    PageHero {
        width: root.width
        title: qsTr("Geral")
        about: qsTr("O Brimtile neste Mac.")
    }

    // The status card on the brand gradient.
    Item {
        id: card
        objectName: "statusCard"
        width: root.width
        height: Math.max(184, cardLayout.implicitHeight + 44)

        // The brand gradient, from the top-left corner to the bottom-right
        // one, in a rounded rectangle.
        Canvas {
            id: cardShape
            anchors.fill: parent
            onWidthChanged: requestPaint()
            onHeightChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                if (width <= 0 || height <= 0)
                    return
                const fill = ctx.createLinearGradient(0, 0, width, height)
                fill.addColorStop(0, Colors.brandGradient[0])
                fill.addColorStop(0.48, Colors.brandGradient[1])
                fill.addColorStop(1, Colors.brandGradient[2])
                ctx.beginPath()
                ctx.roundedRect(0, 0, width, height, 18, 18)
                ctx.fillStyle = fill
                ctx.fill()
            }
        }
        Item {
            anchors.fill: parent
            clip: true

            RowLayout {
                id: cardLayout
                x: 22
                y: 22
                width: parent.width - 44
                height: parent.height - 44
                spacing: 0

                ColumnLayout {
                    Layout.alignment: Qt.AlignTop
                    Layout.fillHeight: true
                    Layout.fillWidth: true
                    spacing: 5

                    RowLayout {
                        spacing: 8
                        Item {
                            Layout.preferredWidth: 9
                            Layout.preferredHeight: 9
                            Accessible.ignored: true
                            SoftGlow {
                                anchors.fill: dot
                                anchors.margins: -margin
                                blur: 4
                                margin: 6
                                cornerRadius: dot.radius
                                color: Qt.rgba(dot.color.r, dot.color.g, dot.color.b, 0.8)
                            }
                            Rectangle {
                                id: dot
                                objectName: "statusDot"
                                width: 9
                                height: 9
                                radius: 4.5
                                color: root.page.statusColor
                            }
                        }
                        Text {
                            objectName: "statusTitle"
                            text: root.page.statusTitle
                            textFormat: Text.PlainText
                            font.pixelSize: 20
                            font.bold: true
                            color: "white"
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                        }
                    }
                    AddressText {
                        objectName: "deckAddress"
                        visible: root.page.deckAddress !== ""
                        text: root.page.deckAddress
                        font.pixelSize: 12
                        color: "white"
                        selectionColor: Qt.rgba(1, 1, 1, 0.35)
                    }
                    Text {
                        objectName: "devicesLine"
                        Layout.fillWidth: true
                        text: root.page.devicesLine
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 12
                        color: "white"
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Item {
                        Layout.fillHeight: true
                        Layout.minimumHeight: 12
                    }
                    Row {
                        spacing: 8
                        CardButton {
                            objectName: "connectDeviceButton"
                            text: qsTr("Conectar um aparelho")
                            fill: "white"
                            textColor: Qt.rgba(43 / 255, 26 / 255, 154 / 255, 1)
                            onClicked: root.page.connectDevice()
                        }
                        CardButton {
                            objectName: "copyLinkButton"
                            visible: root.page.deckAddress !== ""
                            text: root.page.copyTitle
                            fill: Qt.rgba(1, 1, 1, 0.2)
                            textColor: "white"
                            onClicked: root.page.copyAddress()
                        }
                    }
                }
                Item {
                    Layout.minimumWidth: 16
                    Layout.preferredWidth: 16
                }
                // The glimpse leans right and down; its room keeps it clear
                // of the card's edge.
                Item {
                    Layout.alignment: Qt.AlignVCenter
                    Layout.preferredWidth: glimpse.width + 14
                    Layout.preferredHeight: glimpse.height
                    DeckGlimpse {
                        id: glimpse
                        objectName: "glimpse"
                        x: -12
                    }
                }
            }
        }
    }

    SettingsGroup {
        objectName: "claudeNotice"
        width: root.width
        visible: root.page.hasClaudeNotice

        SettingRow {
            title: qsTr("Claude Code neste Mac")
            sub: root.page.claudeNoticeText
            RowButton {
                objectName: "notNowButton"
                text: qsTr("Agora não")
                onClicked: root.page.dismissClaudeNotice()
            }
            RowButton {
                objectName: "connectClaudeButton"
                prominent: true
                text: qsTr("Conectar…")
                onClicked: root.page.connectClaude()
            }
        }
    }

    SettingsGroup {
        objectName: "portsProblem"
        width: root.width
        visible: root.page.portsBusy

        SettingRow {
            title: root.page.portsTitle
            sub: qsTr("Sem uma porta livre, o deck não abre.")
            RowButton {
                objectName: "retryButton"
                text: qsTr("Tentar de novo")
                onClicked: root.page.retry()
            }
        }
    }

    SettingsGroup {
        objectName: "thisMacGroup"
        width: root.width
        title: qsTr("Este Mac")

        SettingRow {
            title: qsTr("Manter acordado")
            sub: qsTr("O Mac não entra em repouso enquanto estiver ligado.")
            RowToggle {
                objectName: "keepAwakeSwitch"
                label: qsTr("Manter acordado")
                isOn: root.page.keepAwake
                onEdited: on => root.page.keepAwake = on
            }
        }
        RowDivider {}
        SettingRow {
            title: qsTr("Abrir ao iniciar sessão")
            sub: qsTr("O Brimtile fica só na barra de menus.")
            RowToggle {
                objectName: "launchAtLoginSwitch"
                label: qsTr("Abrir ao iniciar sessão")
                isOn: root.page.launchAtLogin
                onEdited: on => root.page.launchAtLogin = on
            }
        }
    }

    SettingsGroup {
        objectName: "aboutGroup"
        width: root.width
        title: qsTr("Sobre")

        RowLayout {
            width: parent.width
            spacing: 16
            Layout.margins: 0
            Item {
                Layout.preferredWidth: wordmark.width
                Layout.preferredHeight: wordmark.height + 24
                BrimtileWordmark {
                    id: wordmark
                    y: 12
                    wordmarkHeight: 26
                }
            }
            Column {
                Layout.fillWidth: true
                spacing: 3
                Text {
                    width: parent.width
                    text: qsTr("O celular ou tablet vira o painel do seu Mac: um toque e pronto.")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    color: Styles.primary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Text {
                    objectName: "versionLine"
                    width: parent.width
                    text: root.page.versionLine
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 11
                    color: Styles.secondary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            Item {
                Layout.minimumWidth: 8
            }
        }
        RowDivider {}
        SettingRow {
            objectName: "updatesRow"
            title: root.updates.title
            sub: root.updates.subtitle
            RowButton {
                objectName: "checkUpdatesButton"
                anchors.verticalCenter: parent.verticalCenter
                text: root.updates.checkTitle
                // Where a package manager installs new versions there is
                // nothing to check or switch.
                visible: root.updates.updatesItself
                enabled: root.updates.canCheck
                onClicked: root.updates.checkNow()
            }
            RowToggle {
                objectName: "autoUpdatesSwitch"
                anchors.verticalCenter: parent.verticalCenter
                label: root.updates.switchTitle
                visible: root.updates.updatesItself
                enabled: root.updates.isRunning
                opacity: enabled ? 1 : 0.4
                isOn: root.updates.checksAutomatically
                onEdited: on => root.updates.checksAutomatically = on
            }
        }
        RowDivider {}
        RowLayout {
            width: parent.width
            spacing: 8
            // A link: the violet text and an arrow, underlined on hover.
            AbstractButton {
                id: siteLink
                objectName: "siteLink"
                text: qsTr("Ver o site da Marlo")
                focusPolicy: Qt.StrongFocus
                hoverEnabled: true
                padding: 0
                onClicked: root.page.openSite()
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                Accessible.role: Accessible.Link
                Accessible.name: text
                Accessible.description: root.page.siteTip
                Accessible.onPressAction: clicked()
                HoverTip {
                    shown: siteLink.hovered
                    text: root.page.siteTip
                }
                contentItem: Row {
                    spacing: 5
                    Text {
                        text: siteLink.text
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        font.underline: siteLink.hovered || siteLink.visualFocus
                        color: Styles.link
                    }
                    MaterialIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 12
                        height: 12
                        name: "arrow_outward"
                        color: Styles.link
                    }
                }
            }
            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: 18
            }
            RowButton {
                objectName: "quitButton"
                Layout.topMargin: 9
                Layout.bottomMargin: 9
                text: qsTr("Sair do Brimtile")
                onClicked: root.page.quit()
            }
        }
    }

    ClaudeConnectPopup {
        objectName: "connectSheetPopup"
        holder: root.page.connectSheet
    }
}
