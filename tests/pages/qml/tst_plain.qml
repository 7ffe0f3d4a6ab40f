import QtQuick
import QtTest
import Brimtile.Pages

Item {
    id: top
    width: 600
    height: 400

    readonly property string hostile: "<b>x</b><img src='file:///etc/passwd'>&amp;"

    Component { id: rowComponent; SettingRow { width: 400 } }
    Component { id: heroComponent; PageHero { width: 400 } }
    Component { id: tileComponent; DeckButtonTile {} }
    Component { id: exampleComponent; ExampleTile { wide: true; icon: "tune" } }
    Component {
        id: iconComponent
        Rectangle {
            property alias name: icon.name
            property alias icon: icon
            width: 24
            height: 24
            color: "black"
            MaterialIcon { id: icon; anchors.fill: parent; color: "red" }
        }
    }
    Component { id: plainText; Text { textFormat: Text.PlainText; font.pixelSize: 13 } }

    TestCase {
        name: "Plain"
        when: windowShown

        // The text is laid out as plain characters: the same width as a
        // plain Text of it, and every character of the markup is shown.
        function comparePlain(textItem) {
            compare(textItem.textFormat, Text.PlainText)
            compare(textItem.text, top.hostile)
            const reference = createTemporaryObject(plainText, top, { text: top.hostile, font: textItem.font })
            fuzzyCompare(textItem.implicitWidth, reference.implicitWidth, 0.5)
            verify(textItem.implicitWidth > 150)
        }

        function test_row_and_hero_texts() {
            const row = createTemporaryObject(rowComponent, top, { title: top.hostile, sub: top.hostile })
            comparePlain(findChild(row, "rowTitle"))
            comparePlain(findChild(row, "rowSub"))
            const hero = createTemporaryObject(heroComponent, top, { title: top.hostile, about: top.hostile })
            comparePlain(findChild(hero, "heroAbout"))
            compare(findChild(hero, "heroTitle").textFormat, Text.PlainText)
        }

        function test_tile_texts() {
            const tile = createTemporaryObject(tileComponent, top, { draft: { label: top.hostile, glyph: "tune", color: "blue" } })
            compare(findChild(tile, "tileName").textFormat, Text.PlainText)
            compare(findChild(tile, "tileName").text, top.hostile)
            const example = createTemporaryObject(exampleComponent, top, { title: top.hostile, source: top.hostile })
            compare(findChild(example, "tileTitle").textFormat, Text.PlainText)
            compare(findChild(example, "tileTitle").text, top.hostile)
            compare(findChild(example, "tileSource").textFormat, Text.PlainText)
        }

        // Whether nothing was drawn over the black square.
        function blank(item) {
            const image = grabImage(item)
            for (let x = 0; x < item.width; x += 2)
                for (let y = 0; y < item.height; y += 2)
                    if (!Qt.colorEqual(image.pixel(x, y), "black"))
                        return false
            return true
        }

        function test_icons_data() {
            return [
                { tag: "catalogueIcon", name: "tune", drawn: true },
                { tag: "missing", name: "no_such_icon_here", drawn: false },
                { tag: "empty", name: "", drawn: false },
                { tag: "parentFolder", name: "../material/tune", drawn: false },
                { tag: "absolutePath", name: "/etc/passwd", drawn: false },
                { tag: "queryInjection", name: "tune?color=00ff00", drawn: false },
                { tag: "markup", name: "<b>tune</b>", drawn: false },
                { tag: "withSpace", name: "tune ", drawn: false },
            ]
        }

        function test_icons(data) {
            const square = createTemporaryObject(iconComponent, top, { name: data.name })
            waitForRendering(square)
            compare(!blank(square), data.drawn)
            compare(square.icon.width, 24)
            compare(square.icon.Accessible.ignored, true)
            if (!Kit.isIconName(data.name))
                compare(findChild(square.icon, "iconImage").source.toString(), "")
        }

        function test_icon_takes_its_tint() {
            const square = createTemporaryObject(iconComponent, top, { name: "stop" })
            waitForRendering(square)
            // The outline of a square: some pixels are pure red, none another hue.
            const image = grabImage(square)
            let red = 0
            for (let x = 0; x < 24; ++x) {
                for (let y = 0; y < 24; ++y) {
                    const p = image.pixel(x, y)
                    verify(p.g < 0.05 && p.b < 0.05, "pixel " + x + "," + y + " " + p)
                    if (p.r > 0.95)
                        ++red
                }
            }
            verify(red > 20, red + " red pixels")
        }
    }
}
