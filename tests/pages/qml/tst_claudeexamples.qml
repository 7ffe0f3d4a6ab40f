import QtQuick
import QtTest
import Brimtile.Pages

Item {
    id: fixture
    width: 900
    height: 500

    readonly property var sampleRows: [
        { id: "5h", short: "5h", icon: "speed", kind: "percent", value: 23 },
        { id: "7d", short: "Semana", icon: "calendar_month", kind: "percent", value: 51 },
        { id: "contexto", short: "Contexto", icon: "memory", kind: "percent", value: 80 },
        { id: "modelo", short: "Modelo", icon: "smart_toy", kind: "text", value: 0 },
    ]

    Component {
        id: claudeComponent
        ClaudeExamples { rows: fixture.sampleRows; accounts: ["Trabalho", "Casa"]; lines: ["5h", "7d"] }
    }
    Component { id: sessionsComponent; SessionExamples {} }
    Component {
        id: bannerComponent
        ClaudeBanner {
            width: 384 + 28
            limits: Component { ClaudeExamples { rows: fixture.sampleRows; accounts: ["Trabalho"]; lines: ["5h", "7d"] } }
        }
    }
    Component { id: chipComponent; LineChip { title: "5h"; name: "Uso em 5h" } }

    TestCase {
        name: "ClaudeExamples"
        when: windowShown

        function rowShorts(examples) {
            const rows = findChild(examples, "twoCellRows")
            const shorts = []
            for (let i = 0; i < rows.children.length; ++i) {
                const row = rows.children[i]
                if (row.objectName.startsWith("twoCellRow"))
                    shorts.push(findChild(row, "rowShort").text)
            }
            return shorts
        }

        function test_lines_follow_the_rows_order() {
            const examples = createTemporaryObject(claudeComponent, fixture, { lines: ["7d", "5h"] })
            compare(rowShorts(examples), ["5h", "Semana"])
            const narrow = findChild(examples, "claudeOneCell")
            compare(findChild(narrow, "tileTitle").text, "5h")
            compare(findChild(narrow, "oneCellValue").value, "23")
            compare(findChild(findChild(narrow, "oneCellPercent"), "oneCellAccount").text, "Trabalho")
            compare(findChild(findChild(examples, "claudeTwoCell"), "tileSource").text, "Trabalho")
        }

        function test_no_shown_line_leaves_the_account_alone() {
            const examples = createTemporaryObject(claudeComponent, fixture, { lines: ["gone"] })
            const narrow = findChild(examples, "claudeOneCell")
            compare(findChild(narrow, "tileTitle").text, "Claude Code")
            compare(narrow.icon, "terminal")
            verify(!findChild(narrow, "oneCellPercent").visible && !findChild(narrow, "oneCellText").visible)
            verify(findChild(narrow, "oneCellAccountOnly").visible)
            compare(findChild(narrow, "oneCellAccountOnly").text, "Trabalho")
            compare(rowShorts(examples), [])
            compare(findChild(findChild(examples, "claudeTwoCell"), "tileTitle").text, "Claude Code")
        }

        function test_bar_colours_data() {
            return [
                { tag: "green", yellow: 50, red: 80, line: "5h", color: Colors.deckGreen },
                { tag: "yellow", yellow: 50, red: 80, line: "7d", color: Colors.deckYellow },
                { tag: "red", yellow: 50, red: 80, line: "contexto", color: Colors.deckRed },
                { tag: "redWinsWhenCrossed", yellow: 10, red: 20, line: "5h", color: Colors.deckRed },
            ]
        }

        function test_bar_colours(data) {
            const examples = createTemporaryObject(claudeComponent, fixture, { lines: [data.line], yellow: data.yellow, red: data.red })
            const bar = findChild(findChild(examples, "claudeOneCell"), "oneCellBar")
            verify(Qt.colorEqual(bar.parts[0].color, data.color), "one cell " + bar.parts[0].color)
            const rowBar = findChild(findChild(examples, "twoCellRow0"), "rowBar")
            verify(Qt.colorEqual(rowBar.parts[0].color, data.color), "two cells " + rowBar.parts[0].color)
        }

        function test_value_reads_its_whole_number() {
            const rows = [{ id: "5h", short: "5h", icon: "speed", kind: "percent", value: 23.9 }]
            const examples = createTemporaryObject(claudeComponent, fixture, { rows: rows, lines: ["5h"] })
            compare(findChild(examples, "oneCellValue").value, "23")
            compare(findChild(findChild(examples, "twoCellRow0"), "rowPercent").text, "23%")
        }

        function test_without_accounts_nothing_names_one() {
            const examples = createTemporaryObject(claudeComponent, fixture, { accounts: [] })
            compare(findChild(findChild(examples, "oneCellPercent"), "oneCellAccount").text, "")
            verify(!findChild(findChild(examples, "claudeTwoCell"), "tileSource").visible)
        }

        function test_text_line() {
            const rows = [fixture.sampleRows[3], fixture.sampleRows[0]]
            const examples = createTemporaryObject(claudeComponent, fixture, { rows: rows, lines: ["5h", "modelo"] })
            const narrow = findChild(examples, "claudeOneCell")
            compare(findChild(narrow, "tileTitle").text, "Modelo")
            const text = findChild(narrow, "oneCellText")
            verify(text.visible && !findChild(narrow, "oneCellPercent").visible)
            compare(text.children[0].text, "Opus 5.5")
            compare(text.children[1].text, "brimtile · main")
            compare(findChild(text, "oneCellAccount").text, "Trabalho")
            // Two cells in row order: the text line, then 5h.
            compare(rowShorts(examples), ["Modelo", "5h"])
            const row = findChild(examples, "twoCellRow0")
            verify(findChild(row, "rowModel").visible && !findChild(row, "rowPercent").visible)
            compare(findChild(row, "rowModel").text, "Opus 5.5 · xhigh")
        }

        function test_only_data() {
            return [
                { tag: "one", only: 1, one: true, two: false, width: 118 },
                { tag: "two", only: 2, one: false, two: true, width: 248 },
                { tag: "three", only: 3, one: true, two: true, width: 378 },
                { tag: "none", only: 0, one: true, two: true, width: 378 },
            ]
        }

        function test_only(data) {
            const claude = createTemporaryObject(claudeComponent, fixture, { only: data.only })
            compare(findChild(claude, "claudeOneCell").visible, data.one)
            compare(findChild(claude, "claudeTwoCell").visible, data.two)
            compare(claude.width, data.width)
            const sessions = createTemporaryObject(sessionsComponent, fixture, { only: data.only })
            compare(findChild(sessions, "sessionsOneCell").visible, data.one)
            compare(findChild(sessions, "sessionsTwoCell").visible, data.two)
            compare(sessions.width, data.width)
        }

        function test_two_cell_rows_share_the_height() {
            const examples = createTemporaryObject(claudeComponent, fixture, { lines: ["5h", "7d", "contexto"] })
            const wide = findChild(examples, "claudeTwoCell")
            waitForRendering(examples)
            const first = findChild(examples, "twoCellRow0"), last = findChild(examples, "twoCellRow2")
            compare(first.height, last.height)
            // The rows end at the tile's inner bottom edge.
            fuzzyCompare(last.mapToItem(wide, 0, last.height).y, 118 - 15.34, 0.5)
        }

        function test_sessions_tiles() {
            const sessions = createTemporaryObject(sessionsComponent, fixture)
            compare(findChild(findChild(sessions, "sessionsOneCell"), "tileTitle").text, "Sessões")
            compare(findChild(findChild(sessions, "sessionsTwoCell"), "tileTitle").text, "Sessões do Claude Code")
            compare(findChild(sessions, "oneCellState").text, "Esperando você")
            compare(findChild(sessions, "oneCellProjects").text, "brimtile +1")
            verify(Qt.colorEqual(findChild(sessions, "oneCellStar").color, Colors.deckYellow))
            const second = findChild(sessions, "sessionRow1")
            compare(findChild(second, "sessionProject").text, "site")
            compare(findChild(second, "sessionState").text, "Executando")
            verify(Qt.colorEqual(findChild(second, "sessionStar").color, Colors.deckOrange))
        }

        function test_banner_at_half_size() {
            const banner = createTemporaryObject(bannerComponent, fixture)
            const canvas = findChild(banner, "bannerCanvas")
            compare(canvas.width, 384)
            fuzzyCompare(canvas.height, 59, 0.01)
            const row = findChild(banner, "bannerRow")
            compare(row.width, 768)
            compare(row.height, 118)
            // The last tile's right edge meets the canvas's.
            const last = findChild(banner, "sessionsTwoCell")
            fuzzyCompare(last.mapToItem(canvas, last.width, last.height).x, 384, 0.01)
            fuzzyCompare(last.mapToItem(canvas, last.width, last.height).y, 59, 0.01)
            compare(findChild(banner, "stripCaption").text, "Exemplo de como fica no deck, em 1 e 2 casas.")
        }

        function test_line_chip_on_and_disabled() {
            const chip = createTemporaryObject(chipComponent, fixture, { isOn: true, enabled: false })
            verify(Qt.colorEqual(findChild(chip, "chipFill").color, Colors.accentViolet))
            verify(Qt.colorEqual(findChild(chip, "chipTitle").color, "white"))
            compare(findChild(chip, "chipTitle").font.weight, Font.DemiBold)
            compare(chip.opacity, 0.4)
            compare(chip.Accessible.name, "Uso em 5h")
            verify(chip.Accessible.selected)
            const spy = createTemporaryQmlObject("import QtTest; SignalSpy { signalName: 'clicked' }", fixture)
            spy.target = chip
            mouseClick(chip)
            compare(spy.count, 0)
            chip.enabled = true
            chip.isOn = false
            compare(chip.opacity, 1)
            compare(findChild(chip, "chipTitle").font.weight, Font.Normal)
            verify(!chip.Accessible.selected)
            mouseClick(chip)
            compare(spy.count, 1)
            chip.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            compare(spy.count, 2)
        }
    }
}
