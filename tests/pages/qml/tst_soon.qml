import QtQuick
import QtTest
import Brimtile.Pages

Item {
    id: top
    width: 760
    height: 900

    Component { id: soonComponent; SoonPage { width: 700 } }

    TestCase {
        name: "Soon"
        when: windowShown

        function test_pages_data() {
            return [
                { tag: "obs", soon: "obs", title: "OBS", features: 4, tiles: 3 },
                { tag: "nowPlaying", soon: "nowPlaying", title: "Tocando agora", features: 2, tiles: 2 },
                { tag: "youtube", soon: "youtube", title: "YouTube", features: 3, tiles: 2 },
                { tag: "twitch", soon: "twitch", title: "Twitch", features: 3, tiles: 2 },
                { tag: "instagram", soon: "instagram", title: "Instagram", features: 2, tiles: 2 },
            ]
        }

        function featureRows(page) {
            const group = findChild(page, "featuresGroup")
            let rows = 0, dividers = 0
            const card = findChild(group, "groupCard")
            const column = card.children[0]
            for (let i = 0; i < column.children.length; ++i) {
                const entry = column.children[i]
                if (entry.children.length !== 2)
                    continue
                rows += 1
                if (entry.children[0].visible)
                    dividers += 1
            }
            return { rows: rows, dividers: dividers }
        }

        function test_pages(data) {
            const page = createTemporaryObject(soonComponent, top, { soon: data.soon })
            verify(page.visible)
            compare(findChild(page, "heroTitle").text, data.title)
            const counted = featureRows(page)
            compare(counted.rows, data.features)
            compare(counted.dividers, data.features - 1)
            const strip = findChild(page, "soonExamples")
            compare(findChild(strip, "stripCaption").text, "Exemplo de como deve ficar no deck.")
            const loader = findChild(strip, "strip").children[1].children[0]
            compare(loader.item.children.length, data.tiles)
            compare(findChild(page, "soonBadge").Accessible.name, "Em breve")
        }

        function test_counts_are_formatted_in_portuguese() {
            const page = createTemporaryObject(soonComponent, top, { soon: "youtube" })
            const strip = findChild(page, "soonExamples")
            const loader = findChild(strip, "strip").children[1].children[0]
            const values = []
            for (let i = 0; i < loader.item.children.length; ++i) {
                const value = findChild(loader.item.children[i], "bigValue")
                if (value)
                    values.push(value.text)
            }
            compare(values, ["12", "1.284"])
        }

        function test_unknown_integration_shows_nothing() {
            const page = createTemporaryObject(soonComponent, top, { soon: "NowPlaying" })
            verify(!page.visible)
        }
    }
}
