import QtQuick
import Brimtile.Pages

// Every deck tile and kit piece at its sizes, for the screenshots.
Rectangle {
    id: gallery
    width: 1100
    height: 980
    color: Styles.dark ? Colors.windowBackground : Styles.lightDetailBackground

    Column {
        x: 20
        y: 20
        width: gallery.width - 40
        spacing: 16

        ExamplesStrip {
            objectName: "examples"
            width: parent.width
            caption: "Exemplo de como fica no deck"
            ExampleTile {
                objectName: "narrowTile"
                title: "CPU"; icon: "memory"; source: "Escondido"
                ExampleBig { value: "23"; unit: "%" }
                ExampleSmall { text: "8 núcleos" }
            }
            ExampleTile {
                objectName: "wideTile"
                title: "Memória"; icon: "memory_alt"; wide: true; source: "Mac"
                ExampleBig { value: Kit.formattedNumber(19.6); unit: "GB" }
                ExampleBar { objectName: "galleryBar"; gapAbove: 8.26
                             parts: [{ size: 30, color: Colors.deckSeries[0] }, { size: 20, color: Colors.deckSeries[1] }] }
            }
            ExampleTile {
                objectName: "chartTile"
                title: "Rede"; icon: "wifi"; wide: true; source: "en0"
                ExampleBig { value: "4,8"; unit: "MB/s" }
                ExampleChart { points: [12, 30, 22, 48, 36, 55, 20, 40]; hasSecond: true }
            }
            DeckButtonTile { objectName: "restTile"; draft: ({ label: "Câmera", glyph: "videocam", color: "purple", kind: "app" }) }
            DeckButtonTile { objectName: "pressedTile"; pressed: true; draft: ({ label: "Gravar", glyph: "fiber_manual_record", color: "red", kind: "app" }) }
        }
        Row {
            spacing: 16
            ButtonPreview { width: 300; draft: ({ label: "Manter acordado", glyph: "coffee", color: "yellow", kind: "keepAwake" }) }
            ButtonPreview { width: 300; draft: ({ label: "", usesEmoji: true, emoji: "🎮", color: "gray", kind: "app" }) }
            ButtonPreview { width: 300; draft: ({ label: "Um nome muito comprido que não cabe em duas linhas", glyph: "no_such_icon", color: "teal", kind: "link" }) }
        }
        Row {
            spacing: 16
            SizeStage {
                objectName: "smallStage"
                width: 217
                span: 2
                one: Component { ExampleTile { title: "CPU"; icon: "memory"; ExampleBig { value: "23"; unit: "%" } } }
                two: Component { ExampleTile { title: "CPU"; icon: "memory"; wide: true; ExampleBig { value: "23"; unit: "%" } } }
            }
            SizeStage {
                objectName: "fullStage"
                width: 410
                span: 1
                one: Component { ExampleTile { title: "CPU"; icon: "memory"; ExampleBig { value: "23"; unit: "%" } } }
                two: Component { ExampleTile { title: "CPU"; icon: "memory"; wide: true; ExampleBig { value: "23"; unit: "%" } } }
            }
            Item {
                width: 300
                height: 230
                DeckGlimpse { objectName: "glimpse"; x: 20; y: 20 }
            }
        }
        Row {
            spacing: 16
            SettingsGroup {
                width: 520
                title: "Este computador"
                note: "Uma nota sob o grupo, em várias linhas se preciso."
                SettingRow { title: "Manter acordado"; sub: "O computador não dorme."; RowToggle { label: "Manter acordado"; isOn: true } }
                RowDivider {}
                SettingRow { title: "Aviso da bateria"; PercentStepper { label: "Bateria"; value: 20; from: 5; to: 50 } }
                RowDivider {}
                SettingRow { title: "CPU"; ShowPicker { show: "whenAvailable" } }
                RowDivider {}
                SettingRow { title: "Botões"; IconChip { icon: "touch_app"; size: 28; radius: 7; color: Colors.color("indigo") }
                             NeutralChip { icon: "speed"; size: 28 } }
            }
            Column {
                spacing: 12
                PaneTabs { selection: 1; tabs: [{ value: 1, title: "Limites" }, { value: 2, title: "Sessões" }] }
                CapsuleButton { text: "Novo botão" }
                CapsuleButton { text: "Desligado"; enabled: false }
                BrimtileWordmark { wordmarkHeight: 26 }
            }
        }
    }
}
