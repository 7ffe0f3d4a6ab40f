/*
 * Converts between a stored Action and a flat, editable draft, and decides whether a draft may
 * become an action. The constructor unpacks the action's one active variant into the matching
 * fields. problem() checks the label, the icon and then only the fields of the current kind, and
 * action() runs it first before packing those fields back. Both call the same normalizing helpers,
 * so the trimmed or completed form that passed the check is the form stored. Character counts and
 * emoji tests follow ICU's user-perceived characters rather than UTF-16 units.
 */
#include "actions/buttondraft.h"

#include <memory>

#include <QFile>
#include <QUrl>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "actions/actionstore.h"
#include "base/translations.h"
#include "platform/desktopapps.h"

namespace brimtile {

namespace {

// The boundaries of user-perceived characters, by ICU.
QList<qsizetype> characterBoundaries(const QString &text)
{
    // Offsets count UTF-16 units and include both ends, so n characters give n + 1 entries and an
    // empty text gives the single entry 0.
    QList<qsizetype> bounds;
    UErrorCode status = U_ZERO_ERROR;
    // The root locale keeps the boundaries independent of the user's language.
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it) {
        // Fall back to code points.
        bounds.append(0);
        for (qsizetype i = 0; i < text.size();) {
            // Steps over a surrogate pair as one unit: a letter followed by an emoji outside the
            // BMP gives 0, 1, 3. A high surrogate at the very end advances by one, so the last
            // offset never passes the text's length.
            i += (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
            bounds.append(i);
        }
        return bounds;
    }
    // The iterator refers to u while it walks, so u must stay alive and unchanged until the loop
    // ends.
    const icu::UnicodeString u(reinterpret_cast<const UChar *>(text.utf16()), static_cast<int32_t>(text.size()));
    it->setText(u);
    for (int32_t p = it->first(); p != icu::BreakIterator::DONE; p = it->next())
        bounds.append(p);
    return bounds;
}

// Joins surrogate pairs into code points, because the ICU property lookups below need whole code
// points.
QList<char32_t> scalarsOf(const QString &text)
{
    QList<char32_t> out;
    for (const char32_t c : text.toUcs4())
        out.append(c);
    return out;
}

bool hasEmojiPresentation(char32_t c)
{
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI_PRESENTATION);
}

// Also true for plain digits, # and *, so this property alone does not make a character an emoji;
// normalizedEmoji() asks for more.
bool isEmoji(char32_t c)
{
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI);
}

// Reads Name= of the [Desktop Entry] group.
std::optional<QString> desktopEntryName(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine(64 * 1024)).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Each group header resets the flag, so a Name= in a later group, such as one for a
            // desktop action, is not taken.
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        // The prefix includes the equals sign, so translated keys such as Name[pt]= don't match.
        // An empty name is passed over and the search goes on.
        if (inEntry && line.startsWith(QLatin1String("Name="))) {
            const QString name = line.mid(5).trimmed();
            if (!name.isEmpty())
                return name;
        }
    }
    return std::nullopt;
}

} // namespace

// kindFromRawValue() and draftKind() search this list, so a kind left out of it could not be found
// by either.
const std::array<ButtonDraft::Kind, 10> &ButtonDraft::allKinds()
{
    static const std::array<Kind, 10> all = {Kind::app,      Kind::link,  Kind::text,  Kind::webhook, Kind::file,
                                             Kind::shortcut, Kind::media, Kind::power, Kind::monitor, Kind::keepAwake};
    return all;
}

QString ButtonDraft::rawValue(Kind kind)
{
    switch (kind) {
    case Kind::app: return QStringLiteral("app");
    case Kind::link: return QStringLiteral("link");
    case Kind::text: return QStringLiteral("text");
    case Kind::webhook: return QStringLiteral("webhook");
    case Kind::file: return QStringLiteral("file");
    case Kind::shortcut: return QStringLiteral("shortcut");
    case Kind::media: return QStringLiteral("media");
    case Kind::power: return QStringLiteral("power");
    case Kind::monitor: return QStringLiteral("monitor");
    case Kind::keepAwake: return QStringLiteral("keepAwake");
    }
    return {};
}

// The comparison is case-sensitive: "keepAwake" is found, "keepawake" gives nothing.
std::optional<ButtonDraft::Kind> ButtonDraft::kindFromRawValue(QStringView raw)
{
    for (const Kind k : allKinds()) {
        if (raw == rawValue(k))
            return k;
    }
    return std::nullopt;
}

QString ButtonDraft::defaultGlyph(Kind kind)
{
    switch (kind) {
    case Kind::app: return QStringLiteral("web_asset");
    case Kind::link: return QStringLiteral("public");
    case Kind::text: return QStringLiteral("content_paste");
    case Kind::webhook: return QStringLiteral("webhook");
    case Kind::file: return QStringLiteral("description");
    case Kind::shortcut: return QStringLiteral("keyboard");
    case Kind::media: return QStringLiteral("play_circle");
    case Kind::power: return QStringLiteral("bedtime");
    case Kind::monitor: return QStringLiteral("monitor");
    case Kind::keepAwake: return QStringLiteral("coffee");
    }
    return {};
}

// draftKind() inverts this mapping by searching it, so two kinds must not share a case; the later
// one in allKinds() would never be returned.
Action::Kind::Case ButtonDraft::actionCase(Kind kind)
{
    using C = Action::Kind::Case;
    switch (kind) {
    case Kind::app: return C::openApp;
    case Kind::link: return C::openURL;
    case Kind::text: return C::copyText;
    case Kind::webhook: return C::webhook;
    case Kind::file: return C::openFile;
    case Kind::shortcut: return C::shortcut;
    case Kind::media: return C::media;
    case Kind::power: return C::power;
    case Kind::monitor: return C::monitorInput;
    case Kind::keepAwake: return C::keepAwake;
    }
    return C::openApp;
}

ButtonDraft::Kind ButtonDraft::draftKind(Action::Kind::Case c)
{
    for (const Kind k : allKinds()) {
        if (actionCase(k) == c)
            return k;
    }
    return Kind::app;
}

ButtonDraft::ButtonDraft(const Action &action)
{
    using K = Action::Kind;
    label = action.label;
    color = action.color;
    // Must come before the glyph, whose fallback depends on the kind. An action without a glyph
    // still gets one here, ready for when the emoji is switched off.
    kind = draftKind(action.kind.kind());
    usesEmoji = action.icon.emoji.has_value();
    emoji = action.icon.emoji.value_or(QString());
    glyph = action.icon.glyph.value_or(defaultGlyph(kind));
    // Fills only the fields of the action's own kind. The others keep their defaults from the
    // header, such as inputs 15 and 18, and are what the user sees after switching kind.
    std::visit(
        [this](const auto &d) {
            using T = std::decay_t<decltype(d)>;
            if constexpr (std::is_same_v<T, K::OpenApp>) {
                bundleID = d.bundleID;
                // Looked up afresh for display; action() stores only the bundleID, not this name.
                appName = ButtonDraft::appNameFor(d.bundleID).value_or(ButtonDraft::missingAppName(d.bundleID));
            } else if constexpr (std::is_same_v<T, K::OpenURL>) {
                link = d.url;
            } else if constexpr (std::is_same_v<T, K::CopyText>) {
                text = d.text;
            } else if constexpr (std::is_same_v<T, K::Webhook>) {
                webhookURL = d.url;
                method = d.method;
                // An absent body becomes an empty string here, and action() turns an empty body
                // back into an absent one.
                body = d.body.value_or(QString());
            } else if constexpr (std::is_same_v<T, K::OpenFile>) {
                bookmark = d.bookmark;
                fileName = d.name;
            } else if constexpr (std::is_same_v<T, K::Shortcut>) {
                keyCode = d.keyCode;
                modifiers = d.modifiers;
                keyDisplay = d.display;
            } else if constexpr (std::is_same_v<T, K::Media>) {
                // An unknown stored value becomes playPause, and saving the draft then writes that
                // value. Power below falls back to sleep in the same way.
                media = MediaControl::fromRawValue(d.value).value_or(MediaControl::playPause);
            } else if constexpr (std::is_same_v<T, K::Power>) {
                if (d.value == QLatin1String("restart"))
                    power = PowerAction::restart;
                else if (d.value == QLatin1String("shutdown"))
                    power = PowerAction::shutdown;
                else
                    power = PowerAction::sleep;
            } else if constexpr (std::is_same_v<T, K::MonitorInput>) {
                firstInput = d.first;
                secondInput = d.second;
            }
        },
        action.kind.value());
    // Keep-awake is recognised by its kind, whatever its id; the system actions are recognised by
    // id.
    isBuiltIn = action.kind.is(K::Case::keepAwake) || ActionStore::protectedIDs().contains(action.id);
}

std::optional<ButtonDraft::Problem> ButtonDraft::problem() const
{
    const QString trimmed = label.trimmed();
    if (trimmed.isEmpty())
        return Problem::emptyLabel;
    // Counts the trimmed label, as action() stores it: 40 characters pass and 41 don't. An emoji
    // joined from several code points counts as one.
    if (characterCount(trimmed) > kMaxLabelLength)
        return Problem::longLabel;
    if (usesEmoji && !normalizedEmoji(emoji))
        return Problem::badEmoji;
    switch (kind) {
    case Kind::app:
        if (bundleID.isEmpty())
            return Problem::noApp;
        break;
    case Kind::link:
        if (!normalizedLink(link))
            return Problem::badLink;
        break;
    case Kind::text:
        if (text.isEmpty())
            return Problem::noText;
        break;
    case Kind::webhook:
        if (!normalizedWebhookURL(webhookURL))
            return Problem::badWebhookURL;
        break;
    case Kind::file:
        if (!bookmark)
            return Problem::noFile;
        break;
    case Kind::shortcut:
        // Tests whether a key was set, not its value, so key code 0 is accepted.
        if (!keyCode)
            return Problem::noShortcut;
        break;
    case Kind::monitor:
        if (firstInput == secondInput)
            return Problem::sameInputs;
        break;
    // Nothing to check: media and power always hold a value, and keep-awake has no data.
    case Kind::media:
    case Kind::power:
    case Kind::keepAwake:
        break;
    }
    return std::nullopt;
}

int ButtonDraft::problemCode() const
{
    // Code 0 is emptyLabel, so callers must compare with kNoProblemCode and not treat zero as
    // success.
    const auto p = problem();
    return p ? static_cast<int>(*p) : kNoProblemCode;
}

std::optional<Action> ButtonDraft::action(const QString &id) const
{
    // The dereferences of optionals below rely on this check. A test dropped from problem() would
    // let them read an empty optional.
    if (problem())
        return std::nullopt;
    using K = Action::Kind;
    Action a;
    a.id = id;
    a.label = label.trimmed();
    a.color = color;
    if (usesEmoji)
        a.icon = Action::Icon::withEmoji(*normalizedEmoji(emoji));
    else
        a.icon = Action::Icon::withGlyph(glyph);
    switch (kind) {
    case Kind::app:
        a.kind = K::openApp(bundleID);
        break;
    case Kind::link:
        a.kind = K::openURL(*normalizedLink(link));
        break;
    case Kind::text:
        a.kind = K::copyText(text);
        break;
    case Kind::webhook: {
        std::optional<QString> sent;
        // The body is kept only for the exact method "POST"; with another method the typed text
        // stays in the draft but is not stored.
        if (method == QLatin1String("POST") && !body.isEmpty())
            sent = body;
        a.kind = K::webhook(*normalizedWebhookURL(webhookURL), method, sent);
        break;
    }
    case Kind::file:
        a.kind = K::openFile(*bookmark, fileName);
        break;
    case Kind::shortcut:
        a.kind = K::shortcut(*keyCode, modifiers, keyDisplay);
        break;
    case Kind::media:
        a.kind = K::media(media.rawValue());
        break;
    case Kind::power:
        a.kind = K::power(power.rawValue());
        break;
    case Kind::monitor:
        a.kind = K::monitorInput(firstInput, secondInput);
        break;
    case Kind::keepAwake:
        a.kind = K::keepAwake();
        break;
    }
    return a;
}

std::optional<QString> ButtonDraft::appNameFor(const QString &bundleID)
{
    return appNameFor(bundleID, applicationFolders());
}

std::optional<QString> ButtonDraft::appNameFor(const QString &bundleID, const QStringList &folders)
{
    const auto path = findDesktopFile(bundleID, folders);
    if (!path)
        return std::nullopt;
    // An installed app whose desktop file yields no name is called by its file name:
    // "/apps/calc.desktop" becomes "calc". Nothing is returned only when no desktop file is found.
    if (auto name = desktopEntryName(*path))
        return name;
    QString base = path->section(QLatin1Char('/'), -1);
    base.chop(8); // ".desktop"
    return base;
}

QString ButtonDraft::missingAppName(const QString &bundleID)
{
    // The Portuguese defaults are searched because their untranslated labels are what localized()
    // is given to translate.
    for (const Action &builtIn : ActionStore::portugueseDefaults()) {
        const auto *app = builtIn.kind.get<Action::Kind::OpenApp>();
        if (app && app->bundleID == bundleID)
            return Translations::localized(builtIn.label);
    }
    return bundleID;
}

qsizetype ButtonDraft::characterCount(const QString &text)
{
    if (text.isEmpty())
        return 0;
    // Boundaries include both ends: "ab" has 0, 1 and 2, which makes two characters.
    return characterBoundaries(text).size() - 1;
}

std::optional<QString> ButtonDraft::normalizedEmoji(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QList<qsizetype> bounds = characterBoundaries(trimmed);
    if (bounds.size() < 2)
        return std::nullopt;
    // The second boundary ends the first character, so anything typed after the first emoji is
    // dropped.
    const QString first = trimmed.left(bounds.at(1));
    const QList<char32_t> scalars = scalarsOf(first);
    if (scalars.isEmpty())
        return std::nullopt;
    // One code point shown as an emoji by default is enough, which covers flags and joined
    // sequences.
    for (const char32_t c : scalars) {
        if (hasEmojiPresentation(c))
            return first;
    }
    // Covers symbols that are text by default: a heart U+2764 followed by the variation selector
    // U+FE0F is accepted, while a bare U+2764 or the digit 1 is not.
    if (isEmoji(scalars.first()) && scalars.size() > 1)
        return first;
    return std::nullopt;
}

std::optional<QString> ButtonDraft::normalizedLink(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    for (const QChar c : trimmed) {
        if (c.isSpace())
            return std::nullopt;
    }
    QString candidate;
    const qsizetype colon = trimmed.indexOf(QLatin1Char(':'));
    bool schemeForm = false;
    if (colon >= 0) {
        const QString before = trimmed.left(colon);
        const QString after = trimmed.mid(colon + 1);
        bool lettersOnly = true;
        for (const QChar c : before)
            lettersOnly = lettersOnly && c.isLetter();
        // Tells a scheme from a host with a port. "mailto:ana" has letters before the colon and no
        // digit after it, so it is a scheme; "localhost:8080" has a digit there, so it is a host.
        schemeForm = lettersOnly && !after.isEmpty() && !after.at(0).isNumber();
    }
    if (trimmed.contains(QLatin1String("://")) || schemeForm)
        candidate = trimmed;
    else if (trimmed.contains(QLatin1Char('.')) || colon >= 0)
        candidate = QStringLiteral("https://") + trimmed;
    else
        return std::nullopt;

    // Strict mode rejects malformed input instead of repairing it. The URL object serves only for
    // checking; the candidate string itself is returned.
    const QUrl url(candidate, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("file"))
        return std::nullopt;
    // Only web links need a host, since schemes such as mailto have none.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        if (url.host().isEmpty())
            return std::nullopt;
    }
    return candidate;
}

std::optional<QString> ButtonDraft::normalizedWebhookURL(const QString &text)
{
    const QString trimmed = text.trimmed();
    const QUrl url(trimmed, QUrl::StrictMode);
    if (trimmed.isEmpty() || !url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    if (url.host().isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace brimtile
