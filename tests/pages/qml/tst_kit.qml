import QtQuick
import QtTest
import Brimtile.Pages

Item {
    id: top
    width: 600
    height: 400

    Component { id: stepperComponent; PercentStepper { label: "Amarelo" } }
    Component { id: pickerComponent; ShowPicker {} }
    Component { id: tabsComponent; PaneTabs {} }
    Component { id: capsuleComponent; CapsuleButton { text: "Novo botão" } }
    Component { id: toggleComponent; RowToggle { label: "Manter acordado" } }
    Component {
        id: rowComponent
        SettingRow {
            property alias controlsShown: toggle.visible
            title: "Atualizações"
            sub: "Um subtítulo que diz como chegam as versões novas."
            RowToggle { id: toggle; label: "Buscar" }
        }
    }
    Component {
        id: hoverComponent
        Item { width: 200; height: 30; HoverHighlight { objectName: "hover" } }
    }

    TestCase {
        name: "Kit"
        when: windowShown

        function click(item) {
            mouseClick(item, item.width / 2, item.height / 2)
        }

        function test_stepper_data() {
            return [
                { tag: "plusAtTheTop", from: 5, to: 100, value: 100, button: "plus", written: 100 },
                { tag: "minusToTheBottom", from: 5, to: 100, value: 7, button: "minus", written: 5 },
                { tag: "minusAtTheBottom", from: 5, to: 100, value: 5, button: "minus", written: 5 },
                { tag: "minusFromBelow", from: 5, to: 100, value: 3, button: "minus", written: 5 },
                { tag: "plusFromBelow", from: 5, to: 100, value: 3, button: "plus", written: 8 },
                { tag: "plusFromTheLargestInteger", from: 5, to: 50, value: 2147483647, button: "plus", written: 50 },
                { tag: "minusFromTheLargestInteger", from: 5, to: 50, value: 2147483647, button: "minus", written: 2147483642 },
                { tag: "minusFromTheSmallestInteger", from: 5, to: 50, value: -2147483648, button: "minus", written: 5 },
                { tag: "plusFromTheSmallestInteger", from: 5, to: 50, value: -2147483648, button: "plus", written: -2147483643 },
            ]
        }

        function test_stepper(data) {
            const stepper = createTemporaryObject(stepperComponent, top, { from: data.from, to: data.to, value: data.value })
            const spy = createTemporaryQmlObject("import QtTest; SignalSpy { signalName: 'edited' }", top)
            spy.target = stepper
            compare(findChild(stepper, "stepperValue").text, data.value + "%")
            click(findChild(stepper, data.button))
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0], data.written)
        }

        function test_setting_row_stacks_its_texts_with_or_without_controls_data() {
            return [{ tag: "withControls", shown: true }, { tag: "withoutControls", shown: false }]
        }

        function test_setting_row_stacks_its_texts_with_or_without_controls(data) {
            const row = createTemporaryObject(rowComponent, top, { width: 500, controlsShown: data.shown })
            waitForRendering(row)
            const title = findChild(row, "rowTitle")
            const sub = findChild(row, "rowSub")
            verify(title.height > 0)
            verify(sub.mapToItem(row, 0, 0).y >= title.mapToItem(row, 0, 0).y + title.height,
                   "the subtitle sits under the title")
            verify(row.height >= title.height + sub.height)
        }

        function test_stepper_buttons_carry_their_labels() {
            const stepper = createTemporaryObject(stepperComponent, top, { value: 20 })
            compare(findChild(stepper, "minus").Accessible.name, "Diminuir Amarelo")
            compare(findChild(stepper, "plus").Accessible.name, "Aumentar Amarelo")
            verify(findChild(stepper, "stepperValue").width >= 34)
        }

        function test_picker_data() {
            return [
                { tag: "alwaysWithoutAvailability", has: false, show: "always", values: ["always", "never"] },
                { tag: "storedWhenAvailable", has: false, show: "whenAvailable", values: ["always", "whenAvailable", "never"] },
                { tag: "withAvailability", has: true, show: "never", values: ["always", "whenAvailable", "never"] },
            ]
        }

        function test_picker(data) {
            const picker = createTemporaryObject(pickerComponent, top, { hasAvailability: data.has, show: data.show })
            compare(picker.choices.map(choice => choice.value), data.values)
            compare(picker.count, data.values.length)
            compare(picker.currentValue, data.show)
            compare(picker.Accessible.name, "Mostrar no deck")
        }

        function test_picker_reports_a_choice_from_the_keyboard() {
            const picker = createTemporaryObject(pickerComponent, top, { hasAvailability: false, show: "whenAvailable" })
            const spy = createTemporaryQmlObject("import QtTest; SignalSpy { signalName: 'edited' }", top)
            spy.target = picker
            picker.forceActiveFocus()
            keyClick(Qt.Key_Down)
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0], "never")
            // The owner stores the choice; the middle option then goes away.
            picker.show = "never"
            compare(picker.count, 2)
            compare(picker.currentText, "Nunca")
        }

        function test_tabs_mark_only_the_selected_one() {
            const tabs = createTemporaryObject(tabsComponent, top, {
                tabs: [{ value: 1, title: "Um" }, { value: 2, title: "Dois" }, { value: 3, title: "Três" }],
                selection: 4 })
            for (let i = 0; i < 3; ++i)
                verify(!findChild(tabs, "tab" + i).isSelected)
            tabs.selection = 2
            verify(findChild(tabs, "tab1").isSelected)
            verify(findChild(tabs, "tab1").Accessible.selected)
            verify(!findChild(tabs, "tab0").Accessible.selected)
            const image = grabImage(findChild(tabs, "tab1"))
            const fill = image.pixel(4, image.height / 2)
            compare(Qt.colorEqual(fill, Colors.accentYellow), true, "selected fill " + fill)
            const spy = createTemporaryQmlObject("import QtTest; SignalSpy { signalName: 'edited' }", top)
            spy.target = tabs
            click(findChild(tabs, "tab1"))
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0], 2)
        }

        function test_hover_highlight_follows_the_pointer() {
            const row = createTemporaryObject(hoverComponent, top, { x: 20, y: 300 })
            const hover = findChild(row, "hover")
            verify(!hover.isHovered)
            compare(findChild(row, "hoverFill").color.a, 0)
            mouseMove(row, 100, 15)
            tryCompare(hover, "isHovered", true)
            fuzzyCompare(findChild(row, "hoverFill").color.a, 0.06, 0.005)
            compare(findChild(row, "hoverFill").width, 216)
            mouseMove(top, 5, 5)
            tryCompare(hover, "isHovered", false)
        }

        function test_capsule_button_dims_and_does_not_react_when_disabled() {
            const button = createTemporaryObject(capsuleComponent, top)
            const spy = createTemporaryQmlObject("import QtTest; SignalSpy { signalName: 'clicked' }", top)
            spy.target = button
            compare(button.opacity, 1)
            mousePress(button, 10, 10)
            compare(button.opacity, 0.75)
            mouseRelease(button, 10, 10)
            compare(spy.count, 1)
            button.enabled = false
            compare(button.opacity, 0.4)
            click(button)
            compare(spy.count, 1)
        }

        function test_toggle_follows_its_model_after_a_refused_flip() {
            const toggle = createTemporaryObject(toggleComponent, top, { isOn: false })
            const spy = createTemporaryQmlObject("import QtTest; SignalSpy { signalName: 'edited' }", top)
            spy.target = toggle
            compare(toggle.Accessible.name, "Manter acordado")
            click(toggle)
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0], true)
            // The owner did not store it: the switch shows the model again.
            compare(toggle.checked, false)
            toggle.isOn = true
            compare(toggle.checked, true)
            toggle.forceActiveFocus()
            keyClick(Qt.Key_Space)
            compare(spy.count, 2)
            compare(spy.signalArguments[1][0], false)
        }
    }
}
