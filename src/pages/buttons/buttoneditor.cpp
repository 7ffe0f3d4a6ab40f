/*
 * Holds the state of one button's form and applies each change from QML to its own copy of the
 * draft. The draft's setters go through edit(), which announces draftChanged just when the draft
 * really differs; the getters then derive messages, titles and the preview from the new state. Two
 * flags about the machine, app presence and media key behaviour, sit beside the draft and share
 * its signal. save(), deleteConfirmed() and cancel() end the form: m_closed lets one of them
 * through, and the operation handed to the constructor runs before closed() is emitted.
 */
#include "buttoneditor.h"

#include <QTextBoundaryFinder>

#include "actions/monitorinput.h"
#include "editorkit.h"
#include "shortcutrecordermodel.h"
#include "textarguments.h"

namespace brimtile {

namespace {

// Builds one {value, text} row for a picker. The value is what the matching setter takes back, a
// raw name or an input number; the text is for display.
QVariantMap choice(const QVariant &value, const QString &text)
{
    return {{QStringLiteral("value"), value}, {QStringLiteral("text"), text}};
}

} // namespace

ButtonEditorModel::ButtonEditorModel(ButtonDraft draft, bool isNew, Save onSave, std::optional<Delete> onDelete,
                                     QObject *parent)
    : QObject(parent)
    , m_draft(std::move(draft))
    , m_isNew(isNew)
    , m_onSave(std::move(onSave))
    , m_onDelete(std::move(onDelete))
{
}

// Runs the change on a copy and compares before storing, so one call gives at most one
// draftChanged however many fields it touches. Writing a label that is already there emits
// nothing, which keeps a two-way bound field from echoing its own update.
void ButtonEditorModel::edit(const std::function<void(ButtonDraft &)> &change)
{
    ButtonDraft next = m_draft;
    change(next);
    if (next == m_draft)
        return;
    m_draft = std::move(next);
    Q_EMIT draftChanged();
}

void ButtonEditorModel::setLabel(const QString &label)
{
    edit([&](ButtonDraft &d) { d.label = label; });
}

void ButtonEditorModel::setUsesEmoji(bool on)
{
    edit([&](ButtonDraft &d) { d.usesEmoji = on; });
}

void ButtonEditorModel::setGlyph(const QString &glyph)
{
    edit([&](ButtonDraft &d) { d.glyph = glyph; });
}

// Steps back one grapheme boundary from the end, so an emoji made of several code points stays
// whole. For "ab" the end is 2 and the boundary before it is 1, which gives "b".
QString ButtonEditorModel::lastCharacter(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    const qsizetype end = finder.position();
    const qsizetype start = finder.toPreviousBoundary();
    // A single character gives 0 here, and an empty text gives -1 because there is no boundary
    // before its end.
    if (start <= 0)
        return text; // empty, or a single character
    return text.mid(start, end - start);
}

void ButtonEditorModel::setEmoji(const QString &emoji)
{
    // An emoji typed after the current one replaces it, because the field hands over both and the
    // last is kept.
    edit([&](ButtonDraft &d) { d.emoji = lastCharacter(emoji); });
}

void ButtonEditorModel::setColor(const QString &color)
{
    edit([&](ButtonDraft &d) { d.color = color; });
}

void ButtonEditorModel::setKind(const QString &kind)
{
    const auto next = ButtonDraft::kindFromRawValue(kind);
    if (!next || m_draft.isBuiltIn)
        return;
    // The glyph follows the kind while it equals the old kind's default; a different glyph is
    // kept. The comparison needs the old d.kind, so d.kind is assigned last.
    edit([&](ButtonDraft &d) {
        if (d.glyph == ButtonDraft::defaultGlyph(d.kind))
            d.glyph = ButtonDraft::defaultGlyph(*next);
        d.kind = *next;
    });
}

void ButtonEditorModel::setLink(const QString &link)
{
    edit([&](ButtonDraft &d) { d.link = link; });
}

void ButtonEditorModel::setText(const QString &text)
{
    edit([&](ButtonDraft &d) { d.text = text; });
}

void ButtonEditorModel::setWebhookURL(const QString &url)
{
    edit([&](ButtonDraft &d) { d.webhookURL = url; });
}

void ButtonEditorModel::setMethod(const QString &method)
{
    // The comparison is case-sensitive: "get" is refused and the current method stays.
    if (method != QLatin1String("GET") && method != QLatin1String("POST"))
        return;
    edit([&](ButtonDraft &d) { d.method = method; });
}

void ButtonEditorModel::setBody(const QString &body)
{
    edit([&](ButtonDraft &d) { d.body = body; });
}

void ButtonEditorModel::setMedia(const QString &media)
{
    const auto next = MediaControl::fromRawValue(media);
    if (!next || m_draft.isBuiltIn)
        return;
    // Glyph and name are compared with the old control's defaults, so d.media must change last.
    // Going from playPause to next turns "play_circle" into "skip_next", while a glyph such as
    // "bolt" stays.
    edit([&](ButtonDraft &d) {
        if (d.glyph == defaultGlyph(d.media))
            d.glyph = defaultGlyph(*next);
        const QString trimmed = d.label.trimmed();
        // A blank name or the old control's title counts as automatic and is replaced. Spaces
        // around the title do not make it a custom name, since the trimmed text is compared.
        if (trimmed.isEmpty() || trimmed == d.media.title())
            d.label = next->title();
        d.media = *next;
    });
}

void ButtonEditorModel::setPower(const QString &power)
{
    const auto next = PowerAction::fromRawValue(power);
    if (!next || m_draft.isBuiltIn)
        return;
    // Works as in setMedia: from sleep to restart, "bedtime" becomes "restart_alt" and the old
    // title becomes the new one, but a glyph or name that differs from the old defaults survives.
    // d.power is assigned last for the same reason.
    edit([&](ButtonDraft &d) {
        if (d.glyph == defaultGlyph(d.power))
            d.glyph = defaultGlyph(*next);
        const QString trimmed = d.label.trimmed();
        if (trimmed.isEmpty() || trimmed == d.power.title())
            d.label = next->title();
        d.power = *next;
    });
}

void ButtonEditorModel::setFirstInput(int input)
{
    edit([&](ButtonDraft &d) { d.firstInput = input; });
}

void ButtonEditorModel::setSecondInput(int input)
{
    edit([&](ButtonDraft &d) { d.secondInput = input; });
}

// The flag is not part of the draft, so it bypasses edit() and does its own comparison. It still
// emits draftChanged, the signal that appInstalled and appStatus are bound to.
void ButtonEditorModel::setAppInstalled(bool installed)
{
    if (installed == m_appInstalled)
        return;
    m_appInstalled = installed;
    Q_EMIT draftChanged();
}

void ButtonEditorModel::setMediaKeysPressKeys(bool pressKeys)
{
    if (pressKeys == m_mediaKeysPressKeys)
        return;
    m_mediaKeysPressKeys = pressKeys;
    Q_EMIT draftChanged();
}

// Empty both for an installed app and while no app is chosen, so a fresh form does not report a
// missing app.
QString ButtonEditorModel::appStatus() const
{
    return m_appInstalled || m_draft.bundleID.isEmpty() ? QString() : tr("Não instalado neste Mac");
}

void ButtonEditorModel::chooseApp(const QString &bundleID, const QString &appName)
{
    // The flag goes first: if the draft changed while it was still false, appStatus would briefly
    // call the newly chosen app missing.
    setAppInstalled(true);
    edit([&](ButtonDraft &d) { EditorKit::applyAppChoice(d, bundleID, appName); });
}

void ButtonEditorModel::chooseFile(const QString &path)
{
    if (const auto choice = EditorKit::fileChoice(path))
        edit([&](ButtonDraft &d) { EditorKit::applyFileChoice(d, *choice); });
}

void ButtonEditorModel::setShortcut(int keyCode, qint64 modifiers, const QString &display)
{
    // The draft stores the key code in 16 bits, so a larger number would wrap: 65536 would become
    // key 0. A refused code leaves the whole earlier shortcut in place.
    if (keyCode < 0 || keyCode > 0xFFFF)
        return;
    edit([&](ButtonDraft &d) {
        d.keyCode = static_cast<quint16>(keyCode);
        d.modifiers = static_cast<quint64>(modifiers);
        d.keyDisplay = display;
    });
}

// Made from the key code and modifiers and not from the stored keyDisplay, so the form shows a
// shortcut the way the page's subtitles do.
QString ButtonEditorModel::shortcutText() const
{
    return ShortcutRecorderModel::shownText(m_draft.keyCode, m_draft.modifiers);
}

QVariantMap ButtonEditorModel::preview() const
{
    return {
        {QStringLiteral("label"), m_draft.label},
        {QStringLiteral("usesEmoji"), m_draft.usesEmoji},
        {QStringLiteral("glyph"), m_draft.glyph},
        {QStringLiteral("emoji"), m_draft.emoji},
        {QStringLiteral("color"), m_draft.color},
        {QStringLiteral("kind"), kind()},
    };
}

QString ButtonEditorModel::problemMessage() const
{
    const int code = problemCode();
    // message() has a text for whatever code it gets, so the valid case must be caught here or a
    // good draft would show an error.
    return code == ButtonDraft::kNoProblemCode ? QString() : message(code);
}

// Codes arrive as plain integers, so the switch may match no case. Such a code leaves the switch
// like emptyLabel does and gets the final message about the name.
QString ButtonEditorModel::message(int code)
{
    using P = ButtonDraft::Problem;
    switch (static_cast<P>(code)) {
    case P::emptyLabel: break;
    case P::longLabel:
        // The translated text keeps the %lld placeholder, and the limit is put in afterwards, so
        // the number in the message follows kMaxLabelLength.
        return tr("Use um nome de até %lld letras.")
            .replace(QLatin1String("%lld"), QString::number(ButtonDraft::kMaxLabelLength));
    case P::badEmoji: return tr("Escolha um emoji.");
    case P::noApp: return tr("Escolha o app.");
    case P::badLink: return tr("Digite um link, como ") + kLinkExample + QLatin1Char('.');
    case P::noText: return tr("Digite o texto a copiar.");
    case P::badWebhookURL: return tr("Digite um endereço que comece com http:// ou https://.");
    case P::noFile: return tr("Escolha o arquivo ou a pasta.");
    case P::noShortcut: return tr("Grave o atalho.");
    case P::sameInputs: return tr("Escolha duas entradas diferentes.");
    }
    return tr("Dê um nome ao botão.");
}

QString ButtonEditorModel::saveTitle() const
{
    return m_isNew ? tr("Criar") : tr("Salvar");
}

// Also gives the button list its kind titles, through ButtonKindRow::title(), so a change here
// shows in both places.
QString ButtonEditorModel::kindTitle(ButtonDraft::Kind kind)
{
    using K = ButtonDraft::Kind;
    switch (kind) {
    case K::app: return tr("Abrir app");
    case K::link: return tr("Abrir link");
    case K::text: return tr("Copiar texto");
    case K::webhook: return tr("Webhook");
    case K::file: return tr("Abrir arquivo ou pasta");
    case K::shortcut: return tr("Atalho de teclado");
    case K::media: return tr("Mídia e volume");
    case K::power: return tr("Desligar, reiniciar ou repouso");
    case K::monitor: return tr("Trocar a entrada do monitor");
    case K::keepAwake: return tr("Ligar e desligar");
    }
    return {};
}

// The text depends on the kind, and for media and power also on the chosen control or action, so
// it has to be read again after setMedia() and setPower() too.
QString ButtonEditorModel::helpText() const
{
    using K = ButtonDraft::Kind;
    switch (m_draft.kind) {
    case K::app: return tr("Abre o app no Mac, ou o traz para a frente se já estiver aberto.");
    case K::link: return tr("Abre no navegador do Mac, ou no app do link (como mailto: ou zoommtg:).");
    case K::text: return tr("Copia o texto no Mac, para colar onde quiser.");
    case K::webhook:
        return tr("Chama o endereço, como o de uma automação do Home Assistant, do IFTTT ou do Discord. Um corpo "
                  "que começa com { ou [ vai como JSON.");
    case K::file: return tr("O Brimtile só pode abrir o que você escolher aqui.");
    case K::shortcut: return tr("Aperta as teclas no app que estiver na frente no Mac, como se você apertasse.");
    case K::media:
        return m_draft.media.isMediaKey()
                   ? tr("Como as teclas de mídia do teclado: vale para o app que estiver tocando (Música, Spotify, o "
                        "navegador).")
                   : tr("Muda o som do Mac, um passo por toque, como as teclas de volume.");
    case K::power:
        return m_draft.power == PowerAction::sleep
                   ? tr("O deck pergunta antes. O Mac dorme na hora, e o deck volta quando ele acordar.")
                   : tr("O deck pergunta antes. Na primeira vez, o macOS pede para o Brimtile controlar o System "
                        "Events; os apps abertos podem pedir para salvar.");
    case K::monitor:
        return tr("Alterna o primeiro monitor externo entre as duas entradas, como os botões do próprio monitor. Com "
                  "ele na outra entrada, o toque no deck traz de volta.");
    case K::keepAwake: return tr("Impede o repouso do Mac. O botão fica aceso enquanto está ligado.");
    }
    return {};
}

// The list is a function-local static, so the returned reference stays valid. The array size is
// part of the type: adding a kind means changing the 6 in the declaration as well.
const std::array<ButtonDraft::Kind, 6> &ButtonEditorModel::editableKinds()
{
    using K = ButtonDraft::Kind;
    static const std::array<K, 6> kinds = {K::app, K::link, K::text, K::webhook, K::file, K::shortcut};
    return kinds;
}

// Media, power, monitor and keepAwake are not in the list, so a draft of those kinds shows its
// kind as plain text even when it is not built in.
bool ButtonEditorModel::kindEditable() const
{
    const auto &kinds = editableKinds();
    return !m_draft.isBuiltIn && std::find(kinds.begin(), kinds.end(), m_draft.kind) != kinds.end();
}

// A media draft needs the row just when both hold: its control is a media key and those keys are
// pressed as keys. A volume control that is not a media key does not show it.
bool ButtonEditorModel::showsAccessibility() const
{
    return m_draft.kind == ButtonDraft::Kind::shortcut
           || (m_draft.kind == ButtonDraft::Kind::media && m_draft.media.isMediaKey() && m_mediaKeysPressKeys);
}

QString ButtonEditorModel::deleteTitle() const
{
    return withArguments(tr("Apagar “%@”?"), {m_draft.label.trimmed()});
}

QVariantList ButtonEditorModel::kindChoices() const
{
    // The values are raw names, which setKind() parses back; the titles are translated and must
    // not be used as values.
    QVariantList list;
    for (const ButtonDraft::Kind k : editableKinds())
        list.append(choice(ButtonDraft::rawValue(k), kindTitle(k)));
    return list;
}

QVariantList ButtonEditorModel::mediaChoices() const
{
    QVariantList list;
    for (const MediaControl m : MediaControl::allCases())
        list.append(choice(m.rawValue(), m.title()));
    return list;
}

QVariantList ButtonEditorModel::powerChoices() const
{
    QVariantList list;
    for (const PowerAction p : PowerAction::allCases())
        list.append(choice(p.rawValue(), p.title()));
    return list;
}

QVariantList ButtonEditorModel::inputChoices() const
{
    // The picker shows the inputs in this order, which is not numeric. The number itself is the
    // value that setFirstInput() and setSecondInput() receive.
    static constexpr std::array<int, 8> codes = {15, 16, 17, 18, 27, 3, 4, 1};
    QVariantList list;
    for (const int code : codes)
        list.append(choice(code, MonitorInput::name(code)));
    return list;
}

QStringList ButtonEditorModel::emojiChoices()
{
    // Faces and gestures, home and work, media and games, nature, food,
    // travel, symbols.
    static constexpr const char *all[] = {
        "😀", "😂", "😍", "😎", "🤔", "😴", "🥳", "😱", "👍", "👎", "👏", "🙌", "🙏", "💪", "👋", "✌️",
        "🏠", "💡", "🛋️", "🛏️", "🚪", "🔑", "🔒", "🔔", "📅", "⏰", "⏱️", "📌", "📎", "✏️", "📝", "📁",
        "💼", "📊", "📈", "💻", "🖥️", "⌨️", "🖱️", "🖨️", "📱", "☎️", "📧", "💬", "📣", "🔊", "🔇", "🎤",
        "🎧", "🎵", "🎶", "🎬", "📺", "📷", "🎥", "🎮", "🕹️", "🎲", "🎯", "🏆", "⚽", "🏀", "🎸", "🎹",
        "☀️", "🌙", "⭐", "🌈", "⚡", "🔥", "💧", "❄️", "🌱", "🌳", "🌸", "🐶", "🐱", "🐦", "🐟", "🦄",
        "☕", "🍵", "🍺", "🍷", "🍕", "🍔", "🍎", "🍰", "🚗", "🚲", "✈️", "🚀", "🗺️", "🏖️", "⛺", "🏁",
        "❤️", "💛", "💚", "💙", "💜", "✅", "❌", "⚠️", "❓", "❗", "➕", "➖", "▶️", "⏸️", "⏭️", "🔁",
    };
    QStringList list;
    for (const char *emoji : all)
        list.append(QString::fromUtf8(emoji));
    return list;
}

// These names serve both as the glyph to draw and as the mark of an automatic glyph in setMedia().
// If a name changes, drafts holding the old one count as custom and stop following the control.
QString ButtonEditorModel::defaultGlyph(MediaControl media)
{
    switch (media.value()) {
    case MediaControl::playPause: return QStringLiteral("play_circle");
    case MediaControl::next: return QStringLiteral("skip_next");
    case MediaControl::previous: return QStringLiteral("skip_previous");
    case MediaControl::volumeUp: return QStringLiteral("volume_up");
    case MediaControl::volumeDown: return QStringLiteral("volume_down");
    case MediaControl::mute: return QStringLiteral("volume_off");
    }
    return {};
}

QString ButtonEditorModel::defaultGlyph(PowerAction power)
{
    switch (power.value()) {
    case PowerAction::sleep: return QStringLiteral("bedtime");
    case PowerAction::restart: return QStringLiteral("restart_alt");
    case PowerAction::shutdown: return QStringLiteral("power_settings_new");
    }
    return {};
}

void ButtonEditorModel::save()
{
    // An invalid draft returns before m_closed is set, so the form stays open and can be saved
    // once it is corrected.
    if (m_closed || !isValid())
        return;
    // Set before the callback, so a second save, or a cancel arriving while the first save runs,
    // does nothing.
    m_closed = true;
    if (m_onSave)
        m_onSave(m_draft);
    Q_EMIT closed();
}

void ButtonEditorModel::deleteConfirmed()
{
    if (m_closed)
        return;
    m_closed = true;
    // Two checks: the optional may be absent, and the function inside it may be empty, which would
    // throw when called. The form closes in either case.
    if (m_onDelete && *m_onDelete)
        (*m_onDelete)();
    Q_EMIT closed();
}

void ButtonEditorModel::cancel()
{
    if (m_closed)
        return;
    m_closed = true;
    Q_EMIT closed();
}

} // namespace brimtile
