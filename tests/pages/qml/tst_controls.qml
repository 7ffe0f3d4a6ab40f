import QtQuick
import QtQuick.Controls.Basic
import QtTest
import Brimtile.Pages

Item {
    id: top
    width: 640
    height: 560

    property int escapes: 0
    property int shortcuts: 0

    // Something in the window that would act on Escape and Ctrl+S.
    Item {
        id: sheet
        anchors.fill: parent
        focus: true
        Keys.onEscapePressed: top.escapes += 1
        Shortcut { sequence: "Ctrl+S"; onActivated: top.shortcuts += 1 }
    }

    Component { id: recorderComponent; ShortcutRecorder { shortcutText: "" } }
    Component { id: dotsComponent; ColorDots { color: "pink" } }
    Component { id: pickerComponent; IconPicker {} }
    Component { id: fileLabelComponent; FileLabel {} }
    Component { id: accessComponent; AccessibilityRow { width: 500 } }
    Component { id: monitorComponent; MonitorNowRow { width: 500 } }
    Component { id: fileSheetComponent; FileChooserSheet {} }
    Component { id: appSheetComponent; AppChooserSheet {} }
    Component { id: appIconComponent; AppIconView {} }

    TestCase {
        name: "Controls"
        when: windowShown

        function click(item) {
            mouseClick(item, item.width / 2, item.height / 2)
        }
        function type(text) {
            for (const c of text)
                keyClick(c)
        }
        function spyOn(target, signalName) {
            const spy = createTemporaryQmlObject("import QtTest; SignalSpy {}", top)
            spy.target = target
            spy.signalName = signalName
            return spy
        }

        function test_recorder_swallows_escape_and_records_a_key() {
            const recorder = createTemporaryObject(recorderComponent, top)
            const spy = spyOn(recorder, "recorded")
            const escapes = top.escapes
            const shortcuts = top.shortcuts
            compare(recorder.text, "Gravar atalho")
            compare(recorder.Accessible.name, "Gravar atalho")
            verify(recorder.width >= 110)

            click(recorder)
            compare(recorder.text, "Aperte as teclas…")
            sheet.forceActiveFocus()
            keyClick(Qt.Key_Escape)
            compare(recorder.recording, false)
            compare(spy.count, 0)
            compare(top.escapes, escapes, "Escape reached the sheet")
            compare(recorder.text, "Gravar atalho")

            click(recorder)
            sheet.forceActiveFocus()
            keyPress(Qt.Key_Control, Qt.ControlModifier)
            compare(recorder.recording, true)
            keyClick(Qt.Key_S, Qt.ControlModifier)
            keyRelease(Qt.Key_Control, Qt.NoModifier)
            compare(top.shortcuts, shortcuts, "the window's shortcut acted")
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0], 1)
            compare(spy.signalArguments[0][1], 0x40000)
            compare(spy.signalArguments[0][2], "⌃S")

            // The key recorded is shown, in the desktop's words, once the
            // editor writes it back.
            recorder.shortcutText = "Ctrl+S"
            compare(recorder.text, "Ctrl+S")
            compare(recorder.Accessible.name, "Atalho Ctrl+S, clique para gravar outro")

            // Not recording: keys reach the window again.
            sheet.forceActiveFocus()
            keyClick(Qt.Key_Escape)
            compare(top.escapes, escapes + 1)
            keyClick(Qt.Key_S, Qt.ControlModifier)
            compare(top.shortcuts, shortcuts + 1)
        }

        function test_recorder_stops_when_it_goes() {
            const recorder = createTemporaryObject(recorderComponent, top)
            click(recorder)
            compare(recorder.recording, true)
            recorder.visible = false
            compare(recorder.recording, false)
            recorder.visible = true
            click(recorder)
            recorder.destroy()
            wait(0)
            const before = top.escapes
            sheet.forceActiveFocus()
            keyClick(Qt.Key_Escape)
            compare(top.escapes, before + 1)
        }

        function test_color_dots_data() {
            return [
                { tag: "exact", color: "pink", ringed: "pink" },
                { tag: "otherCase", color: "Indigo", ringed: "" },
                { tag: "empty", color: "", ringed: "" },
                { tag: "unknown", color: "brown", ringed: "" },
            ]
        }

        function test_color_dots(data) {
            const dots = createTemporaryObject(dotsComponent, top, { color: data.color })
            const names = ["blue", "indigo", "purple", "pink", "red", "orange", "yellow", "green", "teal", "gray"]
            for (const name of names) {
                const dot = findChild(dots, "colorDot_" + name)
                verify(dot, name)
                compare(findChild(dot, "ring").visible, name === data.ringed, name)
                compare(dot.Accessible.checked, name === data.ringed, name)
            }
            compare(findChild(dots, "colorDot_teal").Accessible.name, "Azul-petróleo")
            const spy = spyOn(dots, "edited")
            click(findChild(dots, "colorDot_green"))
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0], "green")
        }

        function test_icon_picker() {
            const model = controls.iconPicker("home")
            const picker = createTemporaryObject(pickerComponent, top, { model: model, color: "red" })
            const spy = spyOn(picker, "chosen")
            const all = model.count
            verify(all > 1000)
            compare(findChild(picker, "iconCaption").text, all + " ícones · nomes em inglês, como music, games ou home")
            const search = findChild(picker, "iconSearch")
            compare(search.Accessible.name, "Buscar")
            compare(search.placeholderText, "Buscar ícones")
            search.forceActiveFocus()
            type("desligar")
            verify(model.count > 0 && model.count < 20, "found " + model.count)
            verify(!findChild(picker, "noIcons").visible)
            const grid = findChild(picker, "iconGrid")
            waitForRendering(grid)
            const cell = findChild(grid, "iconCell_power_settings_new")
            verify(cell)
            compare(cell.Accessible.name, "power_settings_new")
            click(cell)
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0], "power_settings_new")
            compare(model.glyph, "power_settings_new")
            compare(cell.Accessible.selected, true)

            search.text = "zzzz"
            compare(model.count, 0)
            verify(findChild(picker, "noIcons").visible)
            compare(findChild(picker, "iconCaption").text, "0 ícones · nomes em inglês, como music, games ou home")
        }

        function test_file_label() {
            const label = createTemporaryObject(fileLabelComponent, top,
                                                { bookmark: controls.bookmark("docs/report.txt"), name: "report.txt" })
            compare(findChild(label, "fileText").text, "report.txt")
            verify(findChild(label, "fileIcon").visible)
            compare(findChild(label, "fileIcon").name, "description")
            label.bookmark = controls.bookmark("docs/missing.txt")
            compare(findChild(label, "fileText").text, "report.txt (não encontrado)")
            verify(!findChild(label, "fileIcon").visible)
        }

        function test_accessibility_row_follows_the_session() {
            controls.setKeysAvailable(false)
            const row = createTemporaryObject(accessComponent, top, { model: controls.keyAccess() })
            verify(findChild(row, "accessMissing").visible)
            compare(findChild(row, "rowTitle").text, "Acessibilidade")
            controls.setKeysAvailable(true)
            controls.advanceClock(999)
            verify(findChild(row, "accessMissing").visible)
            controls.advanceClock(1)
            verify(findChild(row, "accessAllowed").visible)
            compare(findChild(row, "rowSub").text, "O Brimtile pode apertar os atalhos dos seus botões.")
        }

        function test_monitor_row_reads_once() {
            const row = createTemporaryObject(monitorComponent, top, { model: controls.monitorNow(18) })
            compare(findChild(row, "rowTitle").text, "Entrada agora")
            tryCompare(findChild(row, "monitorNow"), "text", "HDMI 2", 3000)
        }

        function test_file_chooser_sheet() {
            const model = controls.fileChooser(controls.folder)
            const sheetItem = createTemporaryObject(fileSheetComponent, top, { model: model })
            const chosen = spyOn(sheetItem, "chosen")
            const canceled = spyOn(sheetItem, "canceled")
            sheetItem.open()
            tryCompare(sheetItem, "opened", true)
            const list = findChild(sheetItem.contentItem, "fileList")
            waitForRendering(list)
            mouseDoubleClickSequence(findChild(list, "file_docs"))
            tryCompare(model, "folder", controls.folder + "/docs")
            waitForRendering(list)
            click(findChild(list, "file_report.txt"))
            click(findChild(sheetItem.contentItem, "chooseFile"))
            compare(chosen.count, 1)
            compare(chosen.signalArguments[0][0], controls.folder + "/docs/report.txt")
            tryCompare(sheetItem, "visible", false)
            compare(canceled.count, 0)

            // A folder is chosen like a file; Escape closes with nothing.
            sheetItem.open()
            tryCompare(sheetItem, "opened", true)
            model.goUp()
            waitForRendering(list)
            click(findChild(list, "file_photos"))
            keyClick(Qt.Key_Return)
            compare(chosen.count, 2)
            compare(chosen.signalArguments[1][0], controls.folder + "/photos")
            sheetItem.open()
            tryCompare(sheetItem, "opened", true)
            keyClick(Qt.Key_Escape)
            tryCompare(canceled, "count", 1)
            compare(chosen.count, 2)
        }

        function test_app_chooser_sheet() {
            const model = controls.appChooser()
            compare(model.count, 2)
            const sheetItem = createTemporaryObject(appSheetComponent, top, { model: model })
            const chosen = spyOn(sheetItem, "chosen")
            const canceled = spyOn(sheetItem, "canceled")
            sheetItem.open()
            tryCompare(sheetItem, "opened", true)
            type("not")
            compare(model.count, 1)
            keyClick(Qt.Key_Return)
            compare(chosen.count, 1)
            compare(chosen.signalArguments[0][0], "org.example.Notes")
            compare(chosen.signalArguments[0][1], "Notas")
            sheetItem.open()
            tryCompare(sheetItem, "opened", true)
            click(findChild(sheetItem.contentItem, "cancelApp"))
            tryCompare(canceled, "count", 1)
            compare(chosen.count, 1)
        }

        function test_app_icon_takes_no_space_without_an_app() {
            const view = createTemporaryObject(appIconComponent, top, { appId: "org.example.Missing" })
            compare(view.width, 0)
            compare(view.shown, false)
            view.appId = "org.example.Notes"
            tryCompare(view, "shown", true)
            compare(view.width, 18)
            compare(view.height, 18)
        }
    }
}
