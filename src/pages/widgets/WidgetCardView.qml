import QtQuick
import QtQuick.Layouts
import Brimtile.Pages

// One statistic widget on the widgets page: whether and when the deck shows
// it, its size with both previews, its options and a note. Every control
// writes the deck settings through cards; the card redraws from the model.
Rectangle {
    id: card
    required property WidgetCardsModel cards
    required property string key
    required property string kind
    required property string title
    required property string name
    required property string icon
    required property bool hasAvailability
    required property string show
    required property bool isShown
    required property int span
    required property string note
    required property var oneCell
    required property var twoCell

    objectName: "widgetCard_" + key
    implicitHeight: content.implicitHeight + 28
    radius: 14
    color: Qt.rgba(Styles.quaternaryFill.r, Styles.quaternaryFill.g, Styles.quaternaryFill.b, Styles.quaternaryFill.a * 0.5)
    Accessible.role: Accessible.Grouping
    Accessible.name: title

    Column {
        id: content
        x: 14
        y: 14
        width: card.width - 28
        spacing: 10

        RowLayout {
            objectName: "cardHeader"
            width: parent.width
            spacing: 8

            NeutralChip { icon: card.icon; size: 24 }
            Text {
                objectName: "cardTitle"
                text: card.title
                textFormat: Text.PlainText
                maximumLineCount: 1
                font.pixelSize: 13
                font.weight: Font.Bold
                color: Styles.primary
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
            ShowPicker {
                objectName: "showPicker"
                visible: card.hasAvailability
                hasAvailability: true
                show: card.show
                onEdited: show => card.cards.setShow(card.key, show)
            }
            RowToggle {
                objectName: "showToggle"
                visible: !card.hasAvailability
                label: qsTr("Mostrar no deck")
                isOn: card.isShown
                onEdited: on => card.cards.setVisible(card.key, on)
            }
        }

        SizeStage {
            objectName: "sizeStage"
            width: parent.width
            opacity: card.show === "never" ? 0.45 : 1
            span: card.span
            onEdited: span => card.cards.setSpan(card.key, span)
            one: Component {
                ExampleTile {
                    title: card.name
                    icon: card.icon
                    WidgetExample { objectName: "oneCellExample"; example: card.oneCell }
                }
            }
            two: Component {
                ExampleTile {
                    title: card.name
                    icon: card.icon
                    wide: true
                    source: "MacBook Pro"
                    WidgetExample { objectName: "twoCellExample"; example: card.twoCell }
                }
            }
        }

        Loader {
            objectName: "cardOptions"
            width: parent.width
            active: sourceComponent !== null
            sourceComponent: {
                switch (card.kind) {
                case "memory": return memoryOptions
                case "disk": return diskOptions
                case "network": return networkOptions
                case "battery": return batteryOptions
                }
                return null
            }
        }

        Text {
            objectName: "cardNote"
            width: parent.width
            visible: card.note !== ""
            text: card.note
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 11
            color: Styles.secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    component OptionRow: RowLayout {
        property string label
        default property alias control: holder.data
        spacing: 8
        Text {
            Layout.fillWidth: true
            text: parent.label
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: Styles.secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Item { Layout.minimumWidth: 8; Layout.preferredWidth: 8 }
        Item {
            id: holder
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
        }
    }

    Component {
        id: memoryOptions
        OptionRow {
            label: qsTr("Apps, Fixa e Comprimida em 2 casas")
            RowToggle {
                objectName: "legendToggle"
                label: qsTr("Mostrar Apps, Fixa e Comprimida em 2 casas")
                isOn: card.cards.memoryLegend
                onEdited: on => card.cards.memoryLegend = on
            }
        }
    }
    Component {
        id: diskOptions
        OptionRow {
            label: qsTr("Número grande")
            SegmentedPicker {
                objectName: "diskPicker"
                label: qsTr("Número grande")
                choices: [{ value: false, title: qsTr("Livre") }, { value: true, title: qsTr("Usado") }]
                selection: card.cards.diskShowsUsed
                onEdited: value => card.cards.diskShowsUsed = value
            }
        }
    }
    Component {
        id: networkOptions
        OptionRow {
            label: qsTr("Unidade")
            SegmentedPicker {
                objectName: "networkPicker"
                label: qsTr("Unidade")
                choices: [{ value: false, title: "MB/s" }, { value: true, title: "Mbit/s" }]
                selection: card.cards.networkInBits
                onEdited: value => card.cards.networkInBits = value
            }
        }
    }
    Component {
        id: batteryOptions
        OptionRow {
            label: qsTr("Vermelha abaixo de")
            PercentStepper {
                objectName: "batteryStepper"
                label: qsTr("Barra vermelha abaixo de")
                value: card.cards.batteryWarning
                from: 5
                to: 50
                onEdited: value => card.cards.batteryWarning = value
            }
        }
    }
}
