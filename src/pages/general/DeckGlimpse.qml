import QtQuick
import Brimtile.Pages

// A tilted miniature deck of six keys, for decoration.
Item {
    id: root
    readonly property var keyColors: ["blue", "orange", "pink", "purple", "", "green"]
    width: panel.width
    height: panel.height
    Accessible.ignored: true

    Item {
        id: tilted
        width: panel.width
        height: panel.height
        transform: [
            Rotation { origin.x: tilted.width / 2; origin.y: tilted.height / 2; angle: -6 },
            Translate { x: 26; y: 6 }
        ]

        // Its shadow, 10 points below it.
        SoftGlow {
            x: panel.x - margin
            y: panel.y - margin + 10
            width: panel.width + 2 * margin
            height: panel.height + 2 * margin
            blur: 16
            margin: 24
            cornerRadius: panel.radius
            color: Qt.rgba(20 / 255, 0, 79 / 255, 0.5)
        }
        Rectangle {
            id: panel
            objectName: "glimpsePanel"
            width: grid.width + 24
            height: grid.height + 24
            radius: 20
            color: Colors.accentInk

            Grid {
                id: grid
                x: 12
                y: 12
                columns: 3
                spacing: 8
                Repeater {
                    model: root.keyColors
                    delegate: Rectangle {
                        required property string modelData
                        required property int index
                        objectName: "key" + index
                        width: 58
                        height: 58
                        radius: 13
                        color: modelData !== "" ? Qt.rgba(1, 1, 1, 0.12) : "white"
                        Rectangle {
                            x: 9
                            y: 9
                            width: 20
                            height: 20
                            radius: 6
                            color: {
                                if (parent.modelData === "")
                                    return Colors.accentYellow
                                const c = Colors.color(parent.modelData)
                                return Qt.rgba(c.r, c.g, c.b, 0.85)
                            }
                        }
                    }
                }
            }
        }
    }
}
