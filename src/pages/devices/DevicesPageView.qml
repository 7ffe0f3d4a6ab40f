import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import Brimtile.Pages

// The devices page: the requests waiting for a decision, the QR code and
// the address that open the deck in a browser, the iPhone app's way, and the
// paired devices. The page keeps its one-time code fresh while it is on
// screen.
Column {
    id: root
    required property DevicesPage page
    spacing: 16

    // The page is shown while its window is on screen: a closed window
    // makes no new codes, and shows a fresh one when it opens again.
    readonly property bool onScreen: visible && Window.window !== null && Window.window.visible
    onOnScreenChanged: root.page.shown = onScreen
    Component.onCompleted: root.page.shown = onScreen
    Component.onDestruction: if (root.page) root.page.shown = false

    // The head of one way of connecting: a coloured chip, the way's name and
    // a tag at the right.
    component PathHeader: RowLayout {
        id: header
        property string icon
        property color chipColor
        property string title
        property string tag
        property bool tagLit
        width: parent ? parent.width : implicitWidth
        spacing: 10

        Item {
            Layout.preferredWidth: 28
            Layout.preferredHeight: 28 + 12 + 8
            IconChip {
                y: 12
                radius: 7
                icon: header.icon
                color: header.chipColor
                Accessible.ignored: true
            }
        }
        Text {
            Layout.topMargin: 4
            text: header.title
            textFormat: Text.PlainText
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: Styles.primary
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Item {
            Layout.fillWidth: true
            Layout.minimumWidth: 8
        }
        Rectangle {
            objectName: "pathTag"
            Layout.topMargin: 4
            implicitWidth: tagText.implicitWidth + 20
            implicitHeight: tagText.implicitHeight + 6
            radius: height / 2
            color: header.tagLit ? Colors.accentViolet : Styles.quaternaryFill
            Text {
                id: tagText
                anchors.centerIn: parent
                text: header.tag
                textFormat: Text.PlainText
                font.pixelSize: 11
                font.weight: Font.DemiBold
                color: header.tagLit ? "white" : Styles.secondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }

    // A paragraph of the page, wrapping, in the body or subheadline style.
    component Paragraph: Text {
        property bool small: false
        property bool secondary: small
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: small ? 11 : 13
        color: secondary ? Styles.secondary : Styles.primary
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    PageHero {
        width: root.width
        title: qsTr("Aparelhos")
        about: qsTr("Use o deck deste Mac no celular ou no tablet.")
    }

    SettingsGroup {
        objectName: "requestsGroup"
        width: root.width
        visible: root.page.requests.count > 0
        title: qsTr("Pedido de conexão")

        Repeater {
            model: root.page.requests
            delegate: SettingRow {
                id: requestRow
                required property string requestId
                required property string deviceName
                required property string origin
                objectName: "request_" + requestId
                title: deviceName
                sub: origin

                RowButton {
                    objectName: "denyButton"
                    text: qsTr("Recusar")
                    onClicked: root.page.requests.deny(requestRow.requestId)
                }
                RowButton {
                    objectName: "approveButton"
                    prominent: true
                    text: qsTr("Permitir")
                    onClicked: root.page.requests.approve(requestRow.requestId)
                }
            }
        }
    }

    SettingsGroup {
        objectName: "browserGroup"
        width: root.width

        PathHeader {
            icon: "public"
            chipColor: Colors.accentViolet
            title: qsTr("No navegador")
            tag: qsTr("Grátis, funciona agora")
            tagLit: true
        }
        Row {
            id: browserWay
            width: parent.width
            spacing: 18
            bottomPadding: 14

            Item {
                width: 132
                height: 132
                Rectangle {
                    objectName: "qrSquare"
                    anchors.fill: parent
                    visible: root.page.qrSource.toString() !== ""
                    radius: 9
                    color: "white"
                    Accessible.role: Accessible.Graphic
                    Accessible.name: qsTr("Código QR para conectar")

                    Image {
                        objectName: "qrImage"
                        x: 7
                        y: 7
                        width: 118
                        height: 118
                        readonly property real ratio: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
                        sourceSize: Qt.size(Math.round(118 * ratio), Math.round(118 * ratio))
                        source: root.page.qrSource
                        smooth: false
                        mipmap: false
                        cache: false
                        Accessible.ignored: true
                    }
                }
            }

            Column {
                id: browserText
                width: browserWay.width - 132 - browserWay.spacing
                spacing: 10

                Paragraph {
                    width: parent.width
                    text: qsTr("Aponte a câmera do celular ou do tablet para o código. O deck abre no navegador, sem instalar nada, em qualquer aparelho na mesma rede Wi-Fi.")
                }
                Paragraph {
                    width: parent.width
                    small: true
                    text: qsTr("O código vale por 10 minutos e para um aparelho só.")
                }
                Paragraph {
                    objectName: "startingText"
                    width: parent.width
                    visible: !root.page.running
                    secondary: true
                    text: qsTr("O Brimtile ainda está iniciando.")
                }
                Paragraph {
                    width: parent.width
                    visible: root.page.running
                    secondary: true
                    text: qsTr("Sem câmera? Abra este endereço no navegador do aparelho e toque em Conectar:")
                }
                // The address and its two buttons on one line when they fit,
                // else the buttons on a line of their own below it.
                Grid {
                    id: addressRow
                    objectName: "addressRow"
                    visible: root.page.running
                    readonly property bool oneLine: address.implicitWidth + 8 + addressButtons.implicitWidth <= browserText.width
                    columns: oneLine ? 2 : 1
                    columnSpacing: 8
                    rowSpacing: 8
                    verticalItemAlignment: Grid.AlignVCenter

                    AddressText {
                        id: address
                        objectName: "deckAddress"
                        width: Math.min(implicitWidth, browserText.width)
                        text: root.page.deckAddress
                    }
                    Row {
                        id: addressButtons
                        spacing: 8
                        RowButton {
                            objectName: "copyButton"
                            text: root.page.copyTitle
                            onClicked: root.page.copyAddress()
                        }
                        RowButton {
                            objectName: "openButton"
                            text: qsTr("Abrir")
                            onClicked: root.page.openAddress()
                        }
                    }
                }
            }
        }
    }

    SettingsGroup {
        objectName: "appGroup"
        width: root.width

        PathHeader {
            icon: "mobile"
            chipColor: Colors.color("blue")
            title: qsTr("No app para iPhone e iPad")
            tag: qsTr("Em breve na App Store")
            tagLit: false
        }
        Column {
            width: parent.width
            spacing: 4
            bottomPadding: 14
            Paragraph {
                width: parent.width
                text: qsTr("Acha este Mac sozinho, põe os botões na Central de Controle e tem o Brimtile Pro.")
            }
            Paragraph {
                width: parent.width
                small: true
                text: qsTr("O app pede iOS 18 ou mais novo.")
            }
        }
    }

    SettingsGroup {
        objectName: "devicesGroup"
        width: root.width
        title: qsTr("Conectados")

        Item {
            objectName: "noDevices"
            visible: root.page.devices.count === 0
            width: parent.width
            height: visible ? 40 : 0
            Paragraph {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                secondary: true
                text: qsTr("Nenhum aparelho conectado")
            }
        }
        Repeater {
            model: root.page.devices
            delegate: Column {
                id: deviceLine
                required property int index
                required property string deviceId
                required property string name
                required property string iconName
                required property string used
                objectName: "device_" + deviceId
                width: parent ? parent.width : 0

                RowDivider {
                    visible: deviceLine.index > 0
                }
                RowLayout {
                    width: parent.width
                    spacing: 10
                    NeutralChip {
                        Layout.preferredWidth: 28
                        Layout.preferredHeight: 28
                        icon: deviceLine.iconName
                        radius: 7
                        Accessible.ignored: true
                    }
                    SettingRow {
                        Layout.fillWidth: true
                        title: deviceLine.name
                        sub: deviceLine.used
                        RowButton {
                            objectName: "removeButton"
                            text: qsTr("Remover")
                            onClicked: root.page.devices.remove(deviceLine.deviceId)
                        }
                    }
                }
            }
        }
    }
}
