import QtQuick
import QtQuick.Controls.Basic
import Brimtile.Pages

// The detail column's scrolling page for one section, built anew for every
// visit so that each page starts at the top with fresh state.
Flickable {
    id: root
    property string section
    // The section's title, which the placeholders show.
    property string sectionTitle
    // Makes each page's model; nothing shows placeholders instead.
    property PageModels pages

    contentWidth: width
    contentHeight: stack.height + 8 + 28
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded; minimumSize: 0.05 }

    Column {
        id: stack
        objectName: "pageStack"
        x: 28
        y: 8
        width: root.width - 56
        spacing: 16

        Loader {
            id: page
            objectName: "page"
            width: parent.width
            sourceComponent: {
                switch (root.section) {
                case "general": return root.pages ? generalPage : generalPlaceholder
                case "devices": return root.pages ? devicesPage : devicesPlaceholder
                case "buttons": return root.pages ? buttonsPage : buttonsPlaceholder
                case "widgets": return root.pages ? widgetsPage : widgetsPlaceholder
                case "claude": return root.pages ? claudePage : claudePlaceholder
                }
                return soonPage
            }
        }
    }

    // Each page holds the model made for it in a var property as well, so
    // the model lives as long as the page.
    Component {
        id: generalPage
        GeneralPageView {
            readonly property var made: root.pages.general()
            width: stack.width
            page: made
            updates: root.pages.updates
        }
    }
    Component {
        id: devicesPage
        DevicesPageView {
            readonly property var made: root.pages.devices()
            width: stack.width
            page: made
        }
    }
    Component {
        id: generalPlaceholder
        PlaceholderPage { width: stack.width; title: root.sectionTitle; about: qsTr("O Brimtile neste Mac.") }
    }
    Component {
        id: devicesPlaceholder
        PlaceholderPage {
            width: stack.width
            title: root.sectionTitle
            about: qsTr("Use o deck deste Mac no celular ou no tablet.")
        }
    }
    Component {
        id: buttonsPage
        ButtonsPageView {
            readonly property var made: root.pages.buttons()
            width: stack.width
            page: made
        }
    }
    Component {
        id: buttonsPlaceholder
        PlaceholderPage {
            width: stack.width
            title: root.sectionTitle
            about: qsTr("O que cada botão faz. O lugar dele, você escolhe no deck.")
        }
    }
    Component {
        id: widgetsPlaceholder
        PlaceholderPage {
            width: stack.width
            title: root.sectionTitle
            about: qsTr("Os números do Mac no deck. Clique num exemplo para escolher o tamanho que o widget tem ao ser adicionado.")
        }
    }
    Component {
        id: widgetsPage
        WidgetsPageView {
            width: stack.width
            cards: root.pages.widgets()
        }
    }
    Component {
        id: claudePlaceholder
        PlaceholderPage { width: stack.width; title: root.sectionTitle }
    }
    Component {
        id: claudePage
        ClaudePageView {
            readonly property var made: root.pages.claude()
            width: stack.width
            page: made
            welcomeModel: made.welcome
            connectedModel: made.connectedModel
            optionsModel: made.options
        }
    }
    Component {
        id: soonPage
        SoonPage { width: stack.width; soon: root.section }
    }
}
