import QtQuick
import QtTest
import Brimtile.Pages

Item {
    id: top
    width: 700
    height: 500

    Component {
        id: stageComponent
        SizeStage {
            width: 217
            one: Component { ExampleTile { title: "CPU"; icon: "memory"; ExampleBig { value: "23"; unit: "%" } } }
            two: Component { ExampleTile { title: "CPU"; icon: "memory"; wide: true; ExampleBig { value: "23"; unit: "%" } } }
        }
    }
    Component { id: bigComponent; ExampleBig { value: "61" } }
    // A one-cell tile's room for its body.
    Component {
        id: holderComponent
        Column {
            width: 87
            ExampleBig { objectName: "big"; value: "19,6"; unit: "GB" }
            ExampleSmall { objectName: "small"; text: "livres de 995 GB" }
        }
    }
    Component { id: exampleComponent; ExampleTile { title: "Seguidores"; icon: "live_tv" } }
    Component { id: tileComponent; DeckButtonTile {} }
    Component { id: previewComponent; ButtonPreview { width: 300 } }
    Component { id: glimpseComponent; DeckGlimpse {} }
    Component { id: wordmarkComponent; BrimtileWordmark { wordmarkHeight: 26 } }
    Component {
        id: barComponent
        Rectangle { color: "black"; width: 200; height: 10; ExampleBar { objectName: "bar"; width: 200 } }
    }
    Component {
        id: chartComponent
        Rectangle { color: "black"; width: 114.16; height: 60; ExampleChart { objectName: "chart"; y: 12; width: 114.16 } }
    }

    TestCase {
        name: "Tiles"
        when: windowShown

        function test_size_stage_at_217_points() {
            const stage = createTemporaryObject(stageComponent, top, { span: 2 })
            const area = findChild(stage, "previewArea")
            compare(area.width, 193)
            fuzzyCompare(area.height, 59, 0.01)
            compare(stage.preview.scale, 0.5)
            const one = findChild(stage, "option1"), two = findChild(stage, "option2")
            compare(one.mapToItem(stage, one.width, one.height).x - one.mapToItem(stage, 0, 0).x, 59)
            compare(findChild(two, "optionBorder").border.width, 2)
            compare(findChild(one, "optionBorder").border.width, 0)
            compare(two.contentItem.opacity, 1)
            compare(one.contentItem.opacity, 0.45)
            verify(two.Accessible.selected && !one.Accessible.selected)
            compare(one.Accessible.name, "Usar 1 casa ao adicionar ao deck")
            compare(findChild(stage, "sizeCaption").text, "Ao adicionar ao deck: 2 casas")
            const spy = createTemporaryQmlObject("import QtTest; SignalSpy { signalName: 'edited' }", top)
            spy.target = stage
            mouseClick(one, one.width / 2, one.height / 2)
            compare(spy.signalArguments[0][0], 1)
            stage.span = 1
            compare(findChild(stage, "sizeCaption").text, "Ao adicionar ao deck: 1 casa")
            stage.span = 3
            verify(!one.isSelected && !two.isSelected)
            compare(findChild(stage, "sizeCaption").text, "Ao adicionar ao deck: 2 casas")
        }

        function test_big_value_gap_data() {
            return [
                { tag: "percent", unit: "%", gap: 1 },
                { tag: "gigabytes", unit: "GB", gap: 4 },
                { tag: "none", unit: "", gap: -1 },
            ]
        }

        function test_big_value_gap(data) {
            const big = createTemporaryObject(bigComponent, top, { unit: data.unit })
            const value = findChild(big, "bigValue"), unit = findChild(big, "bigUnit")
            if (data.gap < 0) {
                verify(!unit.visible)
                compare(big.width, value.implicitWidth)
                return
            }
            compare(unit.x - value.implicitWidth, data.gap)
            compare(Math.round(unit.y + unit.baselineOffset), Math.round(value.y + value.baselineOffset))
        }

        // Number, unit and small line too wide for a one-cell tile are set
        // smaller, together, to fit it; with room they take their full sizes.
        function test_texts_fit_a_narrow_holder() {
            const holder = createTemporaryObject(holderComponent, top)
            const big = findChild(holder, "big"), small = findChild(holder, "small")
            const value = findChild(big, "bigValue"), unit = findChild(big, "bigUnit")
            verify(unit.x + unit.implicitWidth <= holder.width, "the unit runs past the tile")
            verify(value.font.pixelSize < 34)
            verify(unit.font.pixelSize < 15)
            verify(!small.truncated, "the small line is cut")
            holder.width = 300
            compare(value.font.pixelSize, 34)
            compare(unit.font.pixelSize, 15)
            compare(small.fontInfo.pixelSize, 11)
        }

        function test_narrow_tile_hides_its_source() {
            const narrow = createTemporaryObject(exampleComponent, top, { source: "Twitch", wide: false })
            compare(narrow.width, 118)
            verify(!findChild(narrow, "tileSource").visible)
            const wide = createTemporaryObject(exampleComponent, top, { source: "Twitch", wide: true })
            compare(wide.width, 248)
            compare(wide.height, 118)
            verify(findChild(wide, "tileSource").visible)
        }

        function test_bar_draws_parts_gaps_and_track() {
            const frame = createTemporaryObject(barComponent, top)
            const bar = findChild(frame, "bar")
            bar.parts = [{ size: 30, color: "white" }, { size: 20, color: "red" }]
            compare(bar.widths, [58, 38, 100])
            waitForRendering(frame)
            const image = grabImage(frame)
            const y = 2
            verify(image.pixel(30, y).r > 0.9 && image.pixel(30, y).g > 0.9, "first part white")
            compare(image.pixel(59, y).r, 0, "gap after the first part")
            verify(image.pixel(78, y).r > 0.9 && image.pixel(78, y).g < 0.1, "second part red")
            const track = image.pixel(150, y)
            verify(track.r > 0.1 && track.r < 0.2, "track at 0.14 white: " + track)
        }

        function test_chart_second_line_data() {
            return [{ tag: "oneLine", second: false }, { tag: "twoLines", second: true }]
        }

        function test_chart_second_line(data) {
            const frame = createTemporaryObject(chartComponent, top)
            const chart = findChild(frame, "chart")
            chart.points = [30, 30, 30]
            chart.hasSecond = data.second
            waitForRendering(frame)
            const image = grabImage(frame)
            const x = 14.16 + 50
            // The white line at half height, the area below it, and the
            // second line at 35 % of the values.
            verify(Math.max(image.pixel(x, 12 + 17).r, image.pixel(x, 12 + 18).r) > 0.75, "line " + image.pixel(x, 12 + 17))
            const area = image.pixel(x, 12 + 24)
            verify(area.r > 0.08 && area.r < 0.2, "area " + area)
            const second = image.pixel(x, 12 + 35.4 * (1 - 10.5 / 60))
            verify(data.second ? second.r > 0.5 : second.r < 0.2, "second line " + second)
            verify(image.pixel(5, 12 + 17.7).r < 0.05, "nothing left of the chart's inset")
        }

        function test_chart_with_too_few_points_draws_a_flat_line_or_nothing() {
            const frame = createTemporaryObject(chartComponent, top)
            const chart = findChild(frame, "chart")
            chart.points = []
            compare(chart.line.length, 0)
            chart.points = [12]
            compare(chart.line.length, 2)
            compare(chart.line[0].y, chart.line[1].y)
        }

        function test_button_tile_data() {
            return [
                { tag: "blankNameAtRest", draft: { label: "  ", glyph: "tune", color: "blue" }, pressed: false,
                  name: "Nome", nameOpacity: 0.45 },
                { tag: "blankNamePressed", draft: { label: "", glyph: "tune", color: "blue" }, pressed: true,
                  name: "Nome", nameOpacity: 0.45 },
                { tag: "trimmedName", draft: { label: "  Café \n", glyph: "tune", color: "blue" }, pressed: false,
                  name: "Café", nameOpacity: 1 },
                { tag: "yellowPressed", draft: { label: "Luz", glyph: "tune", color: "yellow" }, pressed: true,
                  tint: Qt.rgba(28 / 255, 28 / 255, 30 / 255, 1), chipAlpha: 1 },
                { tag: "yellowAtRest", draft: { label: "Luz", glyph: "tune", color: "yellow" }, pressed: false,
                  tint: Qt.rgba(245 / 255, 168 / 255, 0, 1), chipAlpha: 0.2 },
                { tag: "grayAtRest", draft: { label: "Luz", glyph: "tune", color: "gray" }, pressed: false,
                  tint: Qt.rgba(199 / 255, 199 / 255, 204 / 255, 1), chipAlpha: 0.2 },
                { tag: "grayPressed", draft: { label: "Luz", glyph: "tune", color: "gray" }, pressed: true,
                  tint: "white", chipAlpha: 1 },
                { tag: "emptyEmoji", draft: { label: "E", usesEmoji: true, emoji: "" }, pressed: false,
                  emoji: "🙂", emojiOpacity: 0.35 },
                { tag: "letterEmoji", draft: { label: "E", usesEmoji: true, emoji: "a" }, pressed: false,
                  emoji: "🙂", emojiOpacity: 0.35 },
                { tag: "validEmoji", draft: { label: "E", usesEmoji: true, emoji: " 🎮🎸" }, pressed: true,
                  emoji: "🎮", emojiOpacity: 1 },
            ]
        }

        function test_button_tile(data) {
            const tile = createTemporaryObject(tileComponent, top, { draft: data.draft, pressed: data.pressed })
            compare(tile.width, 118)
            compare(tile.height, 118)
            if (data.name !== undefined) {
                compare(findChild(tile, "tileName").text, data.name)
                compare(findChild(tile, "tileName").opacity, data.nameOpacity)
            }
            if (data.tint !== undefined) {
                verify(Qt.colorEqual(tile.tint, data.tint), "tint " + tile.tint)
                fuzzyCompare(findChild(tile, "tileChip").color.a, data.chipAlpha, 0.01)
            }
            if (data.emoji !== undefined) {
                verify(!findChild(tile, "tileGlyph").visible)
                compare(findChild(tile, "tileEmoji").text, data.emoji)
                compare(findChild(tile, "tileEmoji").opacity, data.emojiOpacity)
            }
            verify(!findChild(tile, "tileState").visible)
        }

        function test_long_name_stops_after_two_lines() {
            const tile = createTemporaryObject(tileComponent, top, {
                draft: { label: "Um nome muito comprido que não cabe em duas linhas de jeito nenhum", glyph: "tune" } })
            const name = findChild(tile, "tileName")
            verify(name.lineCount <= 2)
            verify(name.truncated)
        }

        function test_keep_awake_tiles_carry_their_state_line() {
            const preview = createTemporaryObject(previewComponent, top, {
                draft: { label: "Manter acordado", glyph: "coffee", color: "yellow", kind: "keepAwake" } })
            compare(findChild(preview, "stripCaption").text, "Como fica no deck: desligado e ligado.")
            compare(findChild(findChild(preview, "restingTile"), "tileState").text, "Desligado")
            compare(findChild(findChild(preview, "pressedTile"), "tileState").text, "Ligado")
            verify(findChild(findChild(preview, "pressedTile"), "tileState").visible)
            preview.draft = { label: "Notas", glyph: "description", color: "blue", kind: "app" }
            compare(findChild(preview, "stripCaption").text, "Como fica no deck: parado e no toque.")
            verify(!findChild(findChild(preview, "pressedTile"), "tileState").visible)
            compare(findChild(preview, "strip").Accessible.name, "Exemplo de como fica no deck")
        }

        function test_glimpse_keys() {
            const glimpse = createTemporaryObject(glimpseComponent, top)
            compare(glimpse.Accessible.ignored, true)
            for (let i = 0; i < 6; ++i) {
                const key = findChild(glimpse, "key" + i)
                compare(key.width, 58)
                const chip = key.children[0]
                if (i === 4) {
                    verify(Qt.colorEqual(key.color, "white"))
                    verify(Qt.colorEqual(chip.color, Colors.accentYellow))
                } else {
                    fuzzyCompare(key.color.a, 0.12, 0.01)
                    fuzzyCompare(chip.color.a, 0.85, 0.01)
                }
            }
        }

        function test_wordmark_is_named_brimtile_at_its_height() {
            const wordmark = createTemporaryObject(wordmarkComponent, top)
            compare(wordmark.Accessible.name, "Brimtile")
            compare(wordmark.height, 26)
            verify(wordmark.valid)
            verify(wordmark.width > wordmark.height * 2)
        }
    }
}
