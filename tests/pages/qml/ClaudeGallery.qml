import QtQuick
import Brimtile.Pages

// The Claude Code and sessions previews at their sizes, for the screenshots.
Rectangle {
    id: gallery
    width: 860
    height: 620
    color: Styles.dark ? Colors.windowBackground : Styles.lightDetailBackground

    readonly property var sampleRows: [
        { id: "5h", short: "5h", icon: "speed", kind: "percent", value: 23 },
        { id: "7d", short: "Semana", icon: "calendar_month", kind: "percent", value: 51 },
        { id: "contexto", short: "Contexto", icon: "speed", kind: "percent", value: 41 },
        { id: "modelo", short: "Modelo", icon: "smart_toy", kind: "text", value: 0 },
    ]

    Column {
        x: 20
        y: 20
        width: gallery.width - 40
        spacing: 16

        ClaudeBanner {
            objectName: "banner"
            width: parent.width
            limits: Component {
                ClaudeExamples { rows: gallery.sampleRows; accounts: ["Trabalho", "Casa"]; lines: ["5h", "7d", "contexto"] }
            }
        }
        Row {
            spacing: 16
            SizeStage {
                objectName: "limitsStage"
                width: 410
                span: 2
                one: Component {
                    ClaudeExamples { only: 1; rows: gallery.sampleRows; accounts: ["Trabalho"]; lines: ["modelo", "7d"]; yellow: 40 }
                }
                two: Component {
                    ClaudeExamples { only: 2; rows: gallery.sampleRows; accounts: ["Trabalho"]; lines: ["modelo", "7d"]; yellow: 40 }
                }
            }
            SizeStage {
                objectName: "sessionsStage"
                width: 410
                span: 1
                one: Component { SessionExamples { only: 1 } }
                two: Component { SessionExamples { only: 2 } }
            }
        }
        Row {
            spacing: 8
            LineChip { objectName: "chipOn"; title: "5h"; name: "Uso em 5h"; isOn: true }
            LineChip { title: "Semana"; name: "Uso semanal"; isOn: false }
            LineChip { title: "Contexto"; name: "Contexto"; isOn: true; enabled: false }
            LineChip { title: "Sessão"; name: "Sessão"; isOn: false; enabled: false }
        }
        ExamplesStrip {
            width: parent.width
            caption: "Nenhuma linha escolhida e nenhuma conta"
            ClaudeExamples { rows: gallery.sampleRows; accounts: []; lines: [] }
        }
    }
}
