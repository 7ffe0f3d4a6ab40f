import QtQuick
import Brimtile.Pages

// The sidebar: the app's icon and wordmark, the five pages, then the
// coming-soon integrations under "Em breve". Up and down move between rows.
FocusScope {
    id: root
    required property WindowModel windowModel
    required property SidebarModel sidebarModel
    property bool reduceMotion: false

    Rectangle {
        anchors.fill: parent
        color: Styles.sidebarBackground
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.height + 16
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            width: parent.width

            Row {
                objectName: "sidebarHeader"
                leftPadding: 18
                rightPadding: 18
                topPadding: 14
                bottomPadding: 8
                spacing: 8
                Item {
                    width: 22
                    height: 22
                    anchors.verticalCenter: parent.verticalCenter
                    SvgImage {
                        anchors.centerIn: parent
                        width: 27.94
                        height: 27.94
                        source: ":/Brimtile/Pages/brand/brimtile.svg"
                        Accessible.ignored: true
                    }
                }
                BrimtileWordmark {
                    anchors.verticalCenter: parent.verticalCenter
                    wordmarkHeight: 17.6
                }
            }

            Repeater {
                id: rows
                model: root.sidebarModel
                delegate: Column {
                    id: entry
                    required property int index
                    required property string title
                    required property string icon
                    required property string section
                    required property int badge
                    required property bool soon
                    width: column.width

                    Text {
                        objectName: "soonHeader"
                        visible: entry.soon && (entry.index === 0 || !rows.itemAt(entry.index - 1)
                                                || !rows.itemAt(entry.index - 1).soon)
                        leftPadding: 18
                        topPadding: 14
                        bottomPadding: 4
                        text: qsTr("Em breve")
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        color: Styles.secondary
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                        Accessible.ignored: !visible
                    }
                    SidebarRow {
                        id: row
                        objectName: "sidebarRow_" + entry.section
                        x: 10
                        width: entry.width - 20
                        title: entry.title
                        icon: entry.icon
                        badge: entry.badge
                        soon: entry.soon
                        isCurrent: root.windowModel.sectionName === entry.section
                        reduceMotion: root.reduceMotion
                        focus: isCurrent
                        onChosen: {
                            root.windowModel.selection = entry.section
                            forceActiveFocus()
                        }
                        Keys.onUpPressed: root.move(-1)
                        Keys.onDownPressed: root.move(1)
                    }
                }
            }
        }
    }

    function move(step) {
        const count = rows.count
        let at = -1
        for (let i = 0; i < count; ++i) {
            if (rows.itemAt(i).section === windowModel.sectionName)
                at = i
        }
        const next = Math.max(0, Math.min(count - 1, at + step))
        windowModel.selection = rows.itemAt(next).section
        rows.itemAt(next).children[1].forceActiveFocus()
    }
}
