import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Brimtile.Pages

// The sheet in which a button is created or changed: a live preview, the
// name, icon and colour, what the button does, and a bar with the draft's
// problem and the buttons. It edits the editor model's copy of the draft;
// only the save button stores it. Escape or "Cancelar" close it without
// storing. Return saves (in the multi-line fields Ctrl+Return does, and
// Return breaks the line).
Popup {
    id: sheet
    objectName: "buttonEditorPopup"
    // The editor this sheet was made for; the sheet goes with it.
    required property ButtonEditorModel editor
    // Makes the models of the controls (icon picker, choosers, rows).
    required property ButtonsPageModel page

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: 540
    height: Math.min(580, parent ? parent.height - 24 : 580)
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape
    Component.onCompleted: open()
    onOpened: nameField.forceActiveFocus()
    onClosed: editor.cancel()
    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.25)
    }

    function trySave() {
        if (editor.valid)
            editor.save()
    }
    function kindIs(kind) {
        return editor.kind === kind
    }
    function isReturn(event) {
        return event.key === Qt.Key_Return || event.key === Qt.Key_Enter
    }

    background: Rectangle {
        radius: 12
        color: Styles.dark ? Colors.windowBackground : Styles.lightDetailBackground
        border.width: 1
        border.color: Styles.separator
    }

    contentItem: FocusScope {
        objectName: "buttonEditor"
        focus: true
        Accessible.role: Accessible.Dialog
        Accessible.name: sheet.editor.kindTitle
        // Return from a one-line field or a button reaches here.
        Keys.onPressed: event => {
            if (sheet.isReturn(event)) {
                event.accepted = true
                sheet.trySave()
            }
        }

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            Flickable {
                id: scroller
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentWidth: width
                contentHeight: form.height + 32
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                ScrollBar.vertical: KitScrollBar { policy: ScrollBar.AsNeeded }

                Column {
                    id: form
                    x: 20
                    y: 16
                    width: scroller.width - 40
                    spacing: 18

                    ButtonPreview {
                        objectName: "editorPreview"
                        width: form.width
                        draft: sheet.editor.preview
                    }

                    SettingsGroup {
                        width: form.width
                        title: qsTr("Botão")

                        SettingRow {
                            title: qsTr("Nome")
                            BoundField {
                                id: nameField
                                objectName: "nameField"
                                width: 280
                                value: sheet.editor.label
                                placeholderText: qsTr("Ex.: Começar a live")
                                onEdited: text => sheet.editor.label = text
                                font.pixelSize: 13
                                Accessible.name: qsTr("Nome")
                            }
                        }
                        RowDivider {}
                        SettingRow {
                            title: qsTr("Ícone")
                            Row {
                                spacing: 8
                                PaneTabs {
                                    objectName: "iconModeTabs"
                                    anchors.verticalCenter: parent.verticalCenter
                                    selection: sheet.editor.usesEmoji
                                    tabs: [{ value: false, title: qsTr("Ícone") }, { value: true, title: qsTr("Emoji") }]
                                    onEdited: value => sheet.editor.usesEmoji = value
                                    Accessible.name: qsTr("Tipo de ícone")
                                }
                                BoundField {
                                    id: emojiField
                                    objectName: "emojiField"
                                    visible: sheet.editor.usesEmoji
                                    width: 44
                                    horizontalAlignment: TextInput.AlignHCenter
                                    value: sheet.editor.emoji
                                    // The draft keeps one emoji of what is typed.
                                    followsWhileFocused: true
                                    placeholderText: "🎮"
                                    onEdited: text => sheet.editor.emoji = text
                                    Accessible.name: qsTr("Emoji")
                                }
                                PlainButton {
                                    objectName: "emojiChooseButton"
                                    visible: emojiField.visible
                                    text: qsTr("Escolher…")
                                    onClicked: {
                                        emojiField.forceActiveFocus()
                                        emojiPicker.open()
                                    }
                                    Accessible.name: text
                                    EmojiPicker {
                                        id: emojiPicker
                                        y: parent.height + 4
                                        emojis: sheet.editor.emojiChoices
                                        onPicked: emoji => {
                                            sheet.editor.emoji = emoji
                                            emojiField.forceActiveFocus()
                                        }
                                    }
                                }
                                PlainButton {
                                    id: glyphButton
                                    objectName: "glyphChooseButton"
                                    visible: !emojiField.visible
                                    onClicked: iconPopup.open()
                                    Accessible.name: qsTr("Escolher o ícone, agora %@").replace("%@", sheet.editor.glyph)
                                    contentItem: Row {
                                        spacing: 6
                                        MaterialIcon {
                                            anchors.verticalCenter: parent.verticalCenter
                                            width: 15
                                            height: 15
                                            name: sheet.editor.glyph
                                        }
                                        Text {
                                            anchors.verticalCenter: parent.verticalCenter
                                            text: qsTr("Escolher…")
                                            textFormat: Text.PlainText
                                            font.pixelSize: 13
                                            color: Styles.primary
                                        }
                                    }
                                    Popup {
                                        id: iconPopup
                                        objectName: "iconPopup"
                                        y: -height - 6
                                        x: parent.width / 2 - width / 2
                                        // Kept inside the window.
                                        margins: 8
                                        focus: true
                                        padding: 0
                                        background: PopupSurface {}
                                        contentItem: Loader {
                                            active: iconPopup.visible && sheet.page.hasIcons
                                            sourceComponent: IconPicker {
                                                objectName: "iconPicker"
                                                model: sheet.page.iconPicker(sheet.editor.glyph)
                                                color: Colors.color(sheet.editor.color)
                                                onChosen: name => {
                                                    sheet.editor.glyph = name
                                                    iconPopup.close()
                                                }
                                            }
                                        }
                                    }
                                }
                            }
                        }
                        RowDivider {}
                        SettingRow {
                            title: qsTr("Cor")
                            ColorDots {
                                objectName: "colorDots"
                                color: sheet.editor.color
                                onEdited: name => sheet.editor.color = name
                            }
                        }
                    }

                    SettingsGroup {
                        width: form.width
                        title: qsTr("O que faz")
                        note: sheet.editor.helpText

                        SettingRow {
                            title: qsTr("Tipo")
                            ChoicePicker {
                                objectName: "kindPicker"
                                visible: sheet.editor.kindEditable
                                title: qsTr("Tipo")
                                choices: sheet.editor.kindChoices
                                current: sheet.editor.kind
                                onEdited: value => sheet.editor.kind = value
                            }
                            Text {
                                objectName: "kindText"
                                visible: !sheet.editor.kindEditable
                                text: sheet.editor.kindTitle
                                textFormat: Text.PlainText
                                font.pixelSize: 13
                                color: Styles.secondary
                            }
                        }

                        // app
                        KindRows {
                            objectName: "appRows"
                            visible: sheet.kindIs("app")
                            SettingRow {
                                title: qsTr("App")
                                AppIconView {
                                    anchors.verticalCenter: parent.verticalCenter
                                    visible: sheet.editor.bundleID !== ""
                                    appId: sheet.editor.bundleID
                                }
                                Column {
                                    anchors.verticalCenter: parent.verticalCenter
                                    visible: sheet.editor.bundleID !== ""
                                    Text {
                                        objectName: "appNameText"
                                        width: Math.min(implicitWidth, 200)
                                        text: sheet.editor.appName
                                        textFormat: Text.PlainText
                                        elide: Text.ElideMiddle
                                        font.pixelSize: 13
                                        color: sheet.editor.appInstalled ? Styles.primary : Styles.secondary
                                        Accessible.role: Accessible.StaticText
                                        Accessible.name: text
                                    }
                                    Text {
                                        objectName: "appStatusText"
                                        visible: text !== ""
                                        width: Math.min(implicitWidth, 200)
                                        text: sheet.editor.appStatus
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        font.pixelSize: 11
                                        color: Styles.secondary
                                        Accessible.role: Accessible.StaticText
                                        Accessible.name: text
                                    }
                                }
                                PlainButton {
                                    objectName: "appChooseButton"
                                    text: qsTr("Escolher…")
                                    enabled: sheet.page.hasChoosers
                                    onClicked: appChooser.active = true
                                }
                            }
                        }
                        // link
                        KindRows {
                            objectName: "linkRows"
                            visible: sheet.kindIs("link")
                            SettingRow {
                                title: qsTr("Link")
                                BoundField {
                                    objectName: "linkField"
                                    width: 280
                                    value: sheet.editor.link
                                    placeholderText: "youtube.com"
                                    onEdited: text => sheet.editor.link = text
                                    font.pixelSize: 13
                                    Accessible.name: qsTr("Link")
                                }
                            }
                        }
                        // text
                        KindRows {
                            objectName: "textRows"
                            visible: sheet.kindIs("text")
                            SettingRow {
                                title: qsTr("Texto")
                                MultiLineField {
                                    objectName: "textArea"
                                    lines: [3, 8]
                                    value: sheet.editor.text
                                    placeholder: qsTr("O que vai para a área de transferência")
                                    title: qsTr("Texto")
                                    onEdited: text => sheet.editor.text = text
                                    onSaveRequested: sheet.trySave()
                                }
                            }
                        }
                        // webhook
                        KindRows {
                            objectName: "webhookRows"
                            visible: sheet.kindIs("webhook")
                            SettingRow {
                                title: qsTr("Endereço")
                                BoundField {
                                    objectName: "webhookField"
                                    width: 280
                                    value: sheet.editor.webhookURL
                                    placeholderText: "https://…"
                                    onEdited: text => sheet.editor.webhookURL = text
                                    font.pixelSize: 13
                                    Accessible.name: qsTr("Endereço")
                                }
                            }
                            RowDivider {}
                            SettingRow {
                                title: qsTr("Método")
                                PaneTabs {
                                    objectName: "methodTabs"
                                    selection: sheet.editor.method
                                    tabs: [{ value: "GET", title: "GET" }, { value: "POST", title: "POST" }]
                                    onEdited: value => sheet.editor.method = value
                                    Accessible.name: qsTr("Método")
                                }
                            }
                            RowDivider {
                                visible: bodyRow.visible
                            }
                            SettingRow {
                                id: bodyRow
                                visible: sheet.editor.method === "POST"
                                title: qsTr("Corpo")
                                MultiLineField {
                                    objectName: "bodyArea"
                                    lines: [2, 6]
                                    value: sheet.editor.body
                                    placeholder: qsTr("Opcional")
                                    title: qsTr("Corpo")
                                    onEdited: text => sheet.editor.body = text
                                    onSaveRequested: sheet.trySave()
                                }
                            }
                        }
                        // file
                        KindRows {
                            objectName: "fileRows"
                            visible: sheet.kindIs("file")
                            SettingRow {
                                title: qsTr("Arquivo ou pasta")
                                FileLabel {
                                    anchors.verticalCenter: parent.verticalCenter
                                    visible: sheet.editor.hasBookmark
                                    bookmark: sheet.editor.bookmark
                                    name: sheet.editor.fileName
                                    maximumWidth: 220
                                }
                                PlainButton {
                                    objectName: "fileChooseButton"
                                    text: qsTr("Escolher…")
                                    enabled: sheet.page.hasChoosers
                                    onClicked: fileChooser.active = true
                                }
                            }
                        }
                        // shortcut
                        KindRows {
                            objectName: "shortcutRows"
                            visible: sheet.kindIs("shortcut")
                            SettingRow {
                                title: qsTr("Atalho")
                                ShortcutRecorder {
                                    objectName: "shortcutRecorder"
                                    shortcutText: sheet.editor.shortcutText
                                    onRecorded: (keyCode, modifiers, display) => sheet.editor.setShortcut(keyCode, modifiers, display)
                                }
                            }
                        }
                        // media
                        KindRows {
                            objectName: "mediaRows"
                            visible: sheet.kindIs("media")
                            SettingRow {
                                title: qsTr("Controle")
                                ChoicePicker {
                                    objectName: "mediaPicker"
                                    visible: sheet.editor.choiceEditable
                                    title: qsTr("Controle")
                                    choices: sheet.editor.mediaChoices
                                    current: sheet.editor.media
                                    onEdited: value => sheet.editor.media = value
                                }
                                Text {
                                    objectName: "mediaText"
                                    visible: !sheet.editor.choiceEditable
                                    text: sheet.editor.mediaTitle
                                    textFormat: Text.PlainText
                                    font.pixelSize: 13
                                    color: Styles.secondary
                                }
                            }
                        }
                        // power
                        KindRows {
                            objectName: "powerRows"
                            visible: sheet.kindIs("power")
                            SettingRow {
                                title: qsTr("O quê")
                                ChoicePicker {
                                    objectName: "powerPicker"
                                    visible: sheet.editor.choiceEditable
                                    title: qsTr("O quê")
                                    choices: sheet.editor.powerChoices
                                    current: sheet.editor.power
                                    onEdited: value => sheet.editor.power = value
                                }
                                Text {
                                    objectName: "powerText"
                                    visible: !sheet.editor.choiceEditable
                                    text: sheet.editor.powerTitle
                                    textFormat: Text.PlainText
                                    font.pixelSize: 13
                                    color: Styles.secondary
                                }
                            }
                        }
                        // monitor
                        KindRows {
                            objectName: "monitorRows"
                            visible: sheet.kindIs("monitor")
                            SettingRow {
                                title: qsTr("Entrada deste Mac")
                                ChoicePicker {
                                    objectName: "firstInputPicker"
                                    title: qsTr("Entrada deste Mac")
                                    choices: sheet.editor.inputChoices
                                    current: sheet.editor.firstInput
                                    onEdited: value => sheet.editor.firstInput = value
                                }
                            }
                            RowDivider {}
                            SettingRow {
                                title: qsTr("A outra entrada")
                                ChoicePicker {
                                    objectName: "secondInputPicker"
                                    title: qsTr("A outra entrada")
                                    choices: sheet.editor.inputChoices
                                    current: sheet.editor.secondInput
                                    onEdited: value => sheet.editor.secondInput = value
                                }
                            }
                            // Asks the monitor once each time the rows appear.
                            Loader {
                                width: parent.width
                                active: parent.visible && sheet.page.hasMonitor
                                sourceComponent: Column {
                                    RowDivider {}
                                    MonitorNowRow {
                                        model: sheet.page.monitorNow()
                                    }
                                }
                            }
                        }
                        // The shortcut's and the media keys' permission row.
                        Loader {
                            width: parent.width
                            active: sheet.editor.showsAccessibility && sheet.page.hasKeyAccess
                            sourceComponent: Column {
                                RowDivider {}
                                AccessibilityRow {
                                    model: sheet.page.keyAccess()
                                }
                            }
                        }
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: Styles.separator
            }

            RowLayout {
                id: bar
                Layout.fillWidth: true
                Layout.margins: 16
                spacing: 10

                PlainButton {
                    objectName: "deleteButton"
                    visible: sheet.editor.canDelete
                    text: qsTr("Apagar…")
                    destructive: true
                    onClicked: deleteDialog.open()
                    Accessible.name: text
                }
                Item {
                    Layout.fillWidth: true
                    Layout.minimumWidth: 8
                }
                Text {
                    objectName: "problemText"
                    visible: text !== ""
                    Layout.maximumWidth: 260
                    text: sheet.editor.problemMessage
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignRight
                    font.pixelSize: 11
                    color: Styles.secondary
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                PlainButton {
                    objectName: "cancelButton"
                    text: qsTr("Cancelar")
                    onClicked: sheet.close()
                    Accessible.name: text
                }
                CapsuleButton {
                    objectName: "saveButton"
                    text: sheet.editor.saveTitle
                    enabled: sheet.editor.valid
                    onClicked: sheet.trySave()
                }
            }
        }
    }

    Connections {
        target: sheet.editor
        function onClosed() {
            sheet.close()
        }
    }

    // The app and file choosers, made each time they are opened.
    Loader {
        id: appChooser
        active: false
        sourceComponent: Item {
            AppChooserSheet {
                model: sheet.page.appChooser()
                Component.onCompleted: open()
                onChosen: (appId, name) => sheet.editor.chooseApp(appId, name)
                onClosed: Qt.callLater(() => appChooser.active = false)
            }
        }
    }
    Loader {
        id: fileChooser
        active: false
        sourceComponent: Item {
            FileChooserSheet {
                model: sheet.page.fileChooser()
                Component.onCompleted: open()
                onChosen: path => sheet.editor.chooseFile(path)
                onClosed: Qt.callLater(() => fileChooser.active = false)
            }
        }
    }

    DeleteDialog {
        id: deleteDialog
        objectName: "delete"
        title: sheet.editor.deleteTitle
        onConfirmed: sheet.editor.deleteConfirmed()
    }

    // The rows of one kind, shown while the draft has that kind.
    component KindRows: Column {
        width: parent ? parent.width : 0
        RowDivider {}
    }

    // A text field of several lines: Return breaks the line, Ctrl+Return saves.
    component MultiLineField: ScrollView {
        id: field
        property string value
        property string placeholder
        property string title
        property var lines: [2, 6]
        signal edited(string text)
        signal saveRequested()
        width: 280
        readonly property real lineHeight: 17
        height: Math.min(Math.max(area.contentHeight, lines[0] * lineHeight), lines[1] * lineHeight) + area.topPadding + area.bottomPadding
        ScrollBar.vertical: KitScrollBar { parent: field; x: field.width - width; height: field.availableHeight }
        TextAreaBox {
            id: area
            objectName: field.objectName + "Input"
            placeholderText: field.placeholder
            wrapMode: TextEdit.Wrap
            property FieldSync keeper: FieldSync {
                input: area
                value: field.value
                onEdited: text => field.edited(text)
            }
            Keys.onPressed: event => {
                if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && (event.modifiers & Qt.ControlModifier)) {
                    event.accepted = true
                    field.saveRequested()
                }
            }
            Accessible.name: field.title
        }
    }
}
