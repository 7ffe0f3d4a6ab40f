import QtQuick
import Brimtile.Pages

// The button editor's controls, for the screenshots; controls makes their
// models over fakes and temporary files.
Rectangle {
    id: gallery
    property bool dark: false
    width: 900
    height: 640
    color: Styles.dark ? Colors.windowBackground : Styles.lightDetailBackground
    Binding { target: Styles; property: "dark"; value: gallery.dark }

    Row {
        x: 20
        y: 20
        spacing: 24

        PopupSurface {
            width: 386
            height: pickerItem.height + 12
            IconPicker {
                id: pickerItem
                objectName: "picker"
                model: controls.iconPicker("home")
                color: Colors.color("purple")
            }
        }

        SettingsGroup {
            width: 450
            SettingRow {
                title: "Atalho"
                ShortcutRecorder { objectName: "emptyRecorder"; shortcutText: "" }
                ShortcutRecorder { objectName: "recorder"; shortcutText: "Super+Ctrl+Alt+K" }
            }
            RowDivider {}
            SettingRow {
                title: "Cor"
                ColorDots { objectName: "dots"; color: "purple" }
            }
            RowDivider {}
            SettingRow {
                title: "Arquivo"
                FileLabel { bookmark: controls.bookmark("docs/report.txt"); name: "report.txt" }
            }
            RowDivider {}
            SettingRow {
                title: "Pasta"
                FileLabel { objectName: "missingFile"; bookmark: controls.bookmark("gone"); name: "Projetos" }
            }
            RowDivider {}
            AccessibilityRow { objectName: "access"; model: controls.keyAccess() }
            RowDivider {}
            MonitorNowRow { objectName: "monitorRow"; model: controls.monitorNow(17) }
        }
    }

    FileChooserSheet {
        id: fileSheet
        objectName: "fileSheet"
        model: controls.fileChooser(controls.folder)
    }
    AppChooserSheet {
        id: appSheet
        objectName: "appSheet"
        model: controls.appChooser()
    }
    function openFileSheet() { appSheet.close(); fileSheet.open() }
    function openAppSheet() { fileSheet.close(); appSheet.open() }
}
