import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window
import Brimtile.Pages

// The main window: the sidebar and the chosen page.
Window {
    id: window
    required property WindowModel windowModel
    required property SidebarModel sidebarModel
    required property Appearance appearance
    // Nothing: the pages that need models show placeholders.
    required property PageModels pages

    // The settings command: the app brings this window forward.
    signal settingsRequested()

    // Whether the sidebar column shows; the app keeps it while the window
    // is dropped.
    property bool sidebarShown: true
    // The section whose page is built; set only while no page exists, so a
    // change builds one page, not two.
    property string shownSection

    // Builds the first page; the app calls it once the window exists. The
    // page is built right after the window's first frame: it comes in at
    // opacity 0 anyway, and the window does not wait for it.
    function buildFirstPage() {
        shownSection = windowModel.sectionName
        content.asynchronous = true
        content.active = true
    }

    title: "Brimtile"
    minimumWidth: 760
    minimumHeight: 480
    color: Styles.dark ? Colors.windowBackground : Styles.lightDetailBackground

    Shortcut {
        sequence: "Ctrl+,"
        context: Qt.ApplicationShortcut
        onActivated: window.settingsRequested()
    }

    function toggleSidebar() {
        sidebarShown = !sidebarShown
    }

    Connections {
        target: window.windowModel
        function onSectionChanged() {
            content.asynchronous = false
            content.active = false
            window.shownSection = window.windowModel.sectionName
            content.active = true
        }
    }

    SplitView {
        id: split
        anchors.fill: parent
        orientation: Qt.Horizontal
        handle: Rectangle {
            implicitWidth: 1
            color: Styles.separator
        }

        WindowSidebar {
            id: sidebar
            objectName: "sidebar"
            visible: window.sidebarShown
            SplitView.minimumWidth: 200
            SplitView.preferredWidth: 216
            SplitView.maximumWidth: 280
            windowModel: window.windowModel
            sidebarModel: window.sidebarModel
            reduceMotion: window.appearance.reduceMotion
            focus: true
        }

        Item {
            id: detail
            objectName: "detail"
            SplitView.fillWidth: true

            Item {
                id: toolbar
                width: parent.width
                height: 40
                Button {
                    id: sidebarButton
                    objectName: "sidebarToggle"
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: 30
                    height: 26
                    padding: 0
                    focusPolicy: Qt.StrongFocus
                    onClicked: window.toggleSidebar()
                    Accessible.role: Accessible.Button
                    Accessible.name: qsTr("Mostrar ou esconder a barra lateral")
                    Accessible.onPressAction: clicked()
                    HoverTip {
                        shown: sidebarButton.hovered
                        text: qsTr("Mostrar ou esconder a barra lateral")
                    }
                    background: Rectangle {
                        radius: 6
                        color: Styles.primaryAt(sidebarButton.down ? 0.14 : (sidebarButton.hovered ? 0.07 : 0))
                        border.width: sidebarButton.visualFocus ? 2 : 0
                        border.color: Colors.accentViolet
                    }
                    contentItem: Item {
                        MaterialIcon {
                            anchors.centerIn: parent
                            width: 18
                            height: 18
                            name: "view_sidebar"
                            color: Styles.secondary
                            transform: Scale { origin.x: 9; xScale: -1 }
                        }
                    }
                }
            }

            Item {
                id: stage
                anchors.top: toolbar.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                clip: true

                Loader {
                    id: content
                    objectName: "content"
                    active: false
                    width: stage.width
                    height: stage.height
                    sourceComponent: MainContent {
                        section: window.shownSection
                        sectionTitle: window.windowModel.titleOf(window.shownSection)
                        pages: window.pages
                    }
                    // The new page fades in and, unless motion is reduced,
                    // rises 10 points into place; the old one leaves at once.
                    onLoaded: {
                        // Later pages are built at once.
                        asynchronous = false
                        entrance.stop()
                        item.opacity = 0
                        content.y = window.appearance.reduceMotion ? 0 : 10
                        entrance.start()
                    }
                }
                ParallelAnimation {
                    id: entrance
                    NumberAnimation { target: content.item; property: "opacity"; to: 1; duration: 280; easing.type: Easing.OutCubic }
                    NumberAnimation { target: content; property: "y"; to: 0; duration: 280; easing.type: Easing.OutCubic }
                }
            }
        }
    }
}
