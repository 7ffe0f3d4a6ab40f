import QtQuick
import QtQuick.Layouts
import Brimtile.Pages

// An integration the deck does not offer yet: what it will show, an example
// with sample values, what it will offer and what it will need. soon is the
// case name ("nowPlaying"); a name of no integration shows nothing.
Column {
    id: root
    property string soon
    readonly property var texts: {
        switch (soon) {
        case "obs": return {
            title: "OBS",
            about: qsTr("Cenas, gravar e transmitir no deck, com o botão aceso enquanto grava."),
            need: qsTr("O OBS 28 ou mais novo, com o servidor WebSocket ligado (Ferramentas › Configurações do servidor WebSocket). Neste Mac ou em outro computador da rede."),
            features: [qsTr("Trocar de cena"), qsTr("Gravar e transmitir, com o botão aceso enquanto liga"),
                       qsTr("Tirar e pôr o som de uma fonte"), qsTr("“No ar” em vermelho no modo de espera")]
        }
        case "nowPlaying": return {
            title: qsTr("Tocando agora"),
            about: qsTr("A música que está tocando no Spotify ou no app Música, com a capa."),
            need: qsTr("O Spotify ou o Música abertos neste Mac. Na primeira vez, o macOS pede para o Brimtile controlá-los. Não precisa de conta."),
            features: [qsTr("Capa, música e artista"), qsTr("Tocar, pausar, próxima e anterior no mesmo widget")]
        }
        case "youtube": return {
            title: "YouTube",
            about: qsTr("Os números do seu canal e da sua live."),
            need: qsTr("O endereço do canal ou do vídeo. Os números vêm da API oficial do YouTube."),
            features: [qsTr("Inscritos e visualizações do canal"), qsTr("Curtidas e visualizações de um vídeo"),
                       qsTr("Quem está assistindo à live agora")]
        }
        case "twitch": return {
            title: "Twitch",
            about: qsTr("Sua live na Twitch, no deck."),
            need: qsTr("O nome do seu canal. Os números vêm da API oficial da Twitch."),
            features: [qsTr("Quem está assistindo agora"), qsTr("Seguidores"), qsTr("“No ar” no modo de espera")]
        }
        case "instagram": return {
            title: "Instagram",
            about: qsTr("Os números da sua conta do Instagram."),
            need: qsTr("Uma conta profissional (Empresa ou Criador de conteúdo), conectada pela Meta. Contas pessoais ficaram de fora: o Instagram fechou esse acesso em dezembro de 2024."),
            features: [qsTr("Seguidores"), qsTr("Curtidas e comentários do último post")]
        }
        }
        return null
    }

    spacing: 16
    visible: texts !== null

    RowLayout {
        width: root.width
        spacing: 0
        PageHero {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            title: root.texts ? root.texts.title : ""
            about: root.texts ? root.texts.about : ""
        }
        Item { Layout.preferredWidth: 12 }
        Rectangle {
            objectName: "soonBadge"
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: badgeText.implicitWidth + 28
            implicitHeight: badgeText.implicitHeight + 12
            radius: height / 2
            color: Colors.accentYellow
            Accessible.role: Accessible.StaticText
            Accessible.name: badgeText.text
            Text {
                id: badgeText
                anchors.centerIn: parent
                text: qsTr("Em breve")
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Colors.accentInk
            }
        }
    }

    ExamplesStrip {
        objectName: "soonExamples"
        width: root.width
        caption: qsTr("Exemplo de como deve ficar no deck.")
        Loader {
            sourceComponent: {
                switch (root.soon) {
                case "obs": return obsExamples
                case "nowPlaying": return nowPlayingExamples
                case "youtube": return youtubeExamples
                case "twitch": return twitchExamples
                case "instagram": return instagramExamples
                }
                return null
            }
        }
    }

    SettingsGroup {
        objectName: "featuresGroup"
        width: root.width
        title: qsTr("O que vai ter")
        Repeater {
            model: root.texts ? root.texts.features : []
            delegate: Column {
                required property string modelData
                required property int index
                width: parent.width
                RowDivider { visible: index > 0 }
                SettingRow { title: modelData }
            }
        }
    }

    SettingsGroup {
        objectName: "needsGroup"
        width: root.width
        title: qsTr("O que vai precisar")
        SettingRow { title: root.texts ? root.texts.need : "" }
    }

    Component {
        id: obsExamples
        Row {
            spacing: 12
            DeckButtonTile { draft: ({ label: qsTr("Câmera"), glyph: "videocam", color: "purple", usesEmoji: false, kind: "app" }) }
            DeckButtonTile { draft: ({ label: qsTr("Gravar"), glyph: "fiber_manual_record", color: "red", usesEmoji: false, kind: "app" }) }
            ExampleTile {
                title: "OBS"; icon: "radio_button_checked"; wide: true; source: qsTr("No ar")
                ExampleBig { value: "01:24:10" }
                ExampleSmall { text: qsTr("Gravando · Câmera") }
            }
        }
    }
    Component {
        id: nowPlayingExamples
        Row {
            spacing: 12
            ExampleTile {
                title: qsTr("Tocando agora"); icon: "queue_music"; wide: true; source: "Spotify"
                Text {
                    width: parent.width
                    text: qsTr("Nome da música")
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: "white"
                }
                ExampleSmall { text: qsTr("Artista") }
                ExampleBar { parts: [{ size: 38, color: "white" }]; gapAbove: 8.26 }
            }
            DeckButtonTile { draft: ({ label: qsTr("Tocar ou pausar"), glyph: "play_circle", color: "pink", usesEmoji: false, kind: "app" }) }
        }
    }
    Component {
        id: youtubeExamples
        Row {
            spacing: 12
            ExampleTile {
                title: qsTr("Inscritos"); icon: "smart_display"
                ExampleBig { value: "12"; unit: qsTr("mil") }
                ExampleSmall { text: qsTr("+38 hoje") }
            }
            ExampleTile {
                title: qsTr("Ao vivo"); icon: "smart_display"; wide: true; source: "YouTube"
                ExampleBig { value: Kit.formattedNumber(1284); unit: qsTr("assistindo") }
                ExampleSmall { text: qsTr("3,2 mil curtidas") }
            }
        }
    }
    Component {
        id: twitchExamples
        Row {
            spacing: 12
            ExampleTile {
                title: qsTr("Seguidores"); icon: "live_tv"
                ExampleBig { value: "892" }
                ExampleSmall { text: qsTr("+12 hoje") }
            }
            ExampleTile {
                title: qsTr("Ao vivo"); icon: "live_tv"; wide: true; source: "Twitch"
                ExampleBig { value: "312"; unit: qsTr("assistindo") }
                ExampleSmall { text: qsTr("No ar há 1 h 12") }
            }
        }
    }
    Component {
        id: instagramExamples
        Row {
            spacing: 12
            ExampleTile {
                title: qsTr("Seguidores"); icon: "photo_camera"
                ExampleBig { value: "4"; unit: qsTr("mil") }
                ExampleSmall { text: qsTr("+21 hoje") }
            }
            ExampleTile {
                title: qsTr("Último post"); icon: "photo_camera"; wide: true; source: "Instagram"
                ExampleBig { value: Kit.formattedNumber(1093); unit: qsTr("curtidas") }
                ExampleSmall { text: qsTr("86 comentários") }
            }
        }
    }
}
