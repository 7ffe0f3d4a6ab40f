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
    ScrollBar.vertical: KitScrollBar { policy: ScrollBar.AsNeeded; minimumSize: 0.05 }

    Column {
        id: stack
        objectName: "pageStack"
        x: 28
        y: 8
        width: root.width - 56
        spacing: 16

        // Only the shown page's file is read and built: a page named by its
        // file, not by a type here, costs nothing until it is shown.
        Loader {
            id: page
            objectName: "page"
            width: parent.width
            // The model made for this visit, held here so that it lives as
            // long as the page.
            property var made: null
            Component.onCompleted: root.build()
        }
    }

    function build() {
        const pages = root.pages
        switch (root.section) {
        case "general":
            if (!pages)
                return placeholder(qsTr("O Brimtile neste Mac."))
            page.made = pages.general()
            return page.setSource("GeneralPageView.qml", {page: page.made, updates: pages.updates})
        case "devices":
            if (!pages)
                return placeholder(qsTr("Use o deck deste Mac no celular ou no tablet."))
            page.made = pages.devices()
            return page.setSource("DevicesPageView.qml", {page: page.made})
        case "buttons":
            if (!pages)
                return placeholder(qsTr("O que cada botão faz. O lugar dele, você escolhe no deck."))
            page.made = pages.buttons()
            return page.setSource("ButtonsPageView.qml", {page: page.made})
        case "widgets":
            if (!pages)
                return placeholder(qsTr("Os números do Mac no deck. Clique num exemplo para escolher o tamanho que o widget tem ao ser adicionado."))
            page.made = pages.widgets()
            return page.setSource("WidgetsPageView.qml", {cards: page.made})
        case "claude":
            if (!pages)
                return placeholder("")
            page.made = pages.claude()
            return page.setSource("ClaudePageView.qml", {
                page: page.made,
                welcomeModel: page.made.welcome,
                connectedModel: page.made.connectedModel,
                optionsModel: page.made.options
            })
        }
        return page.setSource("SoonPage.qml", {soon: root.section})
    }

    function placeholder(about) {
        page.setSource("PlaceholderPage.qml", {title: root.sectionTitle, about: about})
    }
}
