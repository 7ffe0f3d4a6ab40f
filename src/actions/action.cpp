/*
 * Turns deck actions into JSON and back, and gives the media and power controls their stored names
 * and titles. An action's kind is written as an object with one key, the case name, whose value
 * holds that case's data. encodeAction() builds on encodeIcon() and encodeKind(); decodeAction()
 * goes the other way through decodeIcon() and decodeKind(), which picks the case and passes its
 * data to decodeCase(). Decoding reports the first problem it returns on as a Result error. Case
 * names, enum values and variant alternatives are matched by position, so their orders must stay
 * the same.
 */
#include "actions/action.h"

#include "base/translations.h"

namespace brimtile {

namespace {

// Indexed by the numeric value of Case, so the names must follow the enum's order. They are also
// the keys in stored JSON: renaming one would make actions saved under the old name unreadable.
constexpr std::array<const char *, Action::Kind::kCaseCount> kCaseNames = {
    "openApp", "openURL", "copyText", "webhook", "openFile",
    "keepAwake", "shortcut", "media", "power", "monitorInput",
};

// toStdString() gives UTF-8, the encoding JSON text uses, so accents and emoji survive.
Json str(const QString &s)
{
    return Json(s.toStdString());
}

// Reads one case's data from its inner object.
Result<Action::Kind> decodeCase(Action::Kind::Case c, const Json &inner)
{
    using K = Action::Kind;
    JsonReader r(inner, kCaseNames[static_cast<int>(c)]);
    // A failed read doesn't leave the switch: the reader remembers it, the value is still filled
    // in, and the check after the switch discards it.
    std::optional<K> kind;
    switch (c) {
    case K::Case::openApp:
        kind = K::OpenApp{r.required<QString>("bundleID")};
        break;
    case K::Case::openURL:
        kind = K::OpenURL{r.required<QString>("_0")};
        break;
    case K::Case::copyText:
        kind = K::CopyText{r.required<QString>("_0")};
        break;
    case K::Case::webhook: {
        K::Webhook w;
        w.url = r.required<QString>("url");
        w.method = r.required<QString>("method");
        // A missing body stays nullopt, distinct from an empty one, and encodeKind() then leaves
        // the member out.
        w.body = r.optional<QString>("body");
        kind = std::move(w);
        break;
    }
    case K::Case::openFile: {
        K::OpenFile f;
        const auto encoded = r.required<std::string>("bookmark");
        // Decode only what was really read; after a failed read there is no text to judge.
        if (r.ok()) {
            // Without the abort option Qt skips characters that are not base64 and returns the
            // rest. The length test below also refuses missing padding: "YWI=" gives "ab", but
            // "YWI", three characters long, is rejected. An empty string passes and gives an empty
            // bookmark.
            const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(encoded),
                                                                QByteArray::AbortOnBase64DecodingErrors);
            // Standard base64 with its padding, as it is written.
            if (!decoded || encoded.size() % 4 != 0)
                r.fail("bookmark", "is not valid base64");
            else
                f.bookmark = *decoded;
        }
        f.name = r.required<QString>("name");
        kind = std::move(f);
        break;
    }
    case K::Case::keepAwake:
        kind = K::KeepAwake{};
        break;
    case K::Case::shortcut: {
        K::Shortcut s;
        // The requested type sets the range: a key code above 65535 does not fit quint16 and is an
        // error.
        s.keyCode = r.required<quint16>("keyCode");
        s.modifiers = r.required<quint64>("modifiers");
        s.display = r.required<QString>("display");
        kind = std::move(s);
        break;
    }
    case K::Case::media:
        // The name is not checked against MediaControl, nor the next case's against PowerAction.
        // An unknown value decodes and is written back unchanged; it shows up only when
        // fromRawValue() finds no match.
        kind = K::Media{r.required<QString>("_0")};
        break;
    case K::Case::power:
        kind = K::Power{r.required<QString>("_0")};
        break;
    case K::Case::monitorInput: {
        K::MonitorInput m;
        m.first = r.required<qint64>("first");
        m.second = r.required<qint64>("second");
        kind = m;
        break;
    }
    }
    if (!r.ok())
        return invalidJson(r.error());
    // Each of the ten cases sets kind, so it holds a value here. A new case needs its own branch
    // above, or this would read an empty optional.
    return std::move(*kind);
}

} // namespace

QString Action::Kind::caseName(Case c)
{
    return QString::fromLatin1(kCaseNames[static_cast<int>(c)]);
}

// Compares exactly, case included: "openURL" is found, "openurl" gives nothing.
std::optional<Action::Kind::Case> Action::Kind::caseFromName(QStringView name)
{
    for (int i = 0; i < kCaseCount; ++i) {
        if (name == QLatin1String(kCaseNames[i]))
            return static_cast<Case>(i);
    }
    return std::nullopt;
}

// Writes only the members that are present, which keeps absent apart from empty: an icon with
// neither gives {}, one with an empty glyph gives {"glyph":""}.
Json encodeIcon(const Action::Icon &icon)
{
    Json j = Json::object();
    if (icon.glyph)
        j["glyph"] = str(*icon.glyph);
    if (icon.emoji)
        j["emoji"] = str(*icon.emoji);
    return j;
}

// Produces an object with a single key, for example {"openApp":{"bundleID":"org.example.App0"}}.
// The member names must match those decodeCase() asks for.
Json encodeKind(const Action::Kind &kind)
{
    using K = Action::Kind;
    Json inner = Json::object();
    // The empty KeepAwake branch is deliberate: it has no data, so the result is {"keepAwake":{}}.
    // A new alternative without a branch would still compile and be written just as empty, losing
    // its data.
    std::visit(
        [&inner](const auto &d) {
            using T = std::decay_t<decltype(d)>;
            if constexpr (std::is_same_v<T, K::OpenApp>) {
                inner["bundleID"] = str(d.bundleID);
            } else if constexpr (std::is_same_v<T, K::OpenURL>) {
                inner["_0"] = str(d.url);
            } else if constexpr (std::is_same_v<T, K::CopyText>) {
                inner["_0"] = str(d.text);
            } else if constexpr (std::is_same_v<T, K::Webhook>) {
                inner["url"] = str(d.url);
                inner["method"] = str(d.method);
                if (d.body)
                    inner["body"] = str(*d.body);
            } else if constexpr (std::is_same_v<T, K::OpenFile>) {
                // toBase64() pads its output by default, which the length test in decodeCase()
                // relies on.
                inner["bookmark"] = d.bookmark.toBase64().toStdString();
                inner["name"] = str(d.name);
            } else if constexpr (std::is_same_v<T, K::KeepAwake>) {
            } else if constexpr (std::is_same_v<T, K::Shortcut>) {
                inner["keyCode"] = static_cast<std::uint64_t>(d.keyCode);
                inner["modifiers"] = static_cast<std::uint64_t>(d.modifiers);
                inner["display"] = str(d.display);
            } else if constexpr (std::is_same_v<T, K::Media>) {
                inner["_0"] = str(d.value);
            } else if constexpr (std::is_same_v<T, K::Power>) {
                inner["_0"] = str(d.value);
            } else if constexpr (std::is_same_v<T, K::MonitorInput>) {
                inner["first"] = static_cast<std::int64_t>(d.first);
                inner["second"] = static_cast<std::int64_t>(d.second);
            }
        },
        kind.value());
    Json j = Json::object();
    // kind() is the variant's index cast to Case, so the key is right only while the variant, the
    // enum and kCaseNames share one order.
    j[kCaseNames[static_cast<int>(kind.kind())]] = std::move(inner);
    return j;
}

Json encodeAction(const Action &action)
{
    Json j = Json::object();
    j["id"] = str(action.id);
    j["label"] = str(action.label);
    j["icon"] = encodeIcon(action.icon);
    j["color"] = str(action.color);
    j["kind"] = encodeKind(action.kind);
    return j;
}

// Checks form only: neither member, or both, is accepted, and the glyph name is not looked up in
// the catalogue.
Result<Action::Icon> decodeIcon(const Json &json)
{
    if (!json.is_object())
        return invalidJson("icon is not an object");
    JsonReader r(json, "icon");
    Action::Icon icon;
    icon.glyph = r.optional<QString>("glyph");
    icon.emoji = r.optional<QString>("emoji");
    if (!r.ok())
        return invalidJson(r.error());
    return icon;
}

Result<Action::Kind> decodeKind(const Json &json)
{
    if (!json.is_object())
        return invalidJson("kind is not an object");
    std::optional<Action::Kind::Case> found;
    const Json *inner = nullptr;
    int count = 0;
    for (auto it = json.begin(); it != json.end(); ++it) {
        const auto c = Action::Kind::caseFromName(QString::fromStdString(it.key()));
        // Unknown keys are passed over and not counted, so {"openApp":{…},"x":1} still decodes as
        // openApp.
        if (!c)
            continue;
        ++count;
        found = c;
        // Points into the caller's JSON rather than copying it, which holds because the caller's
        // object outlives this call.
        inner = &it.value();
    }
    // Rejects both {} and an object with two case names. Past this line, found and inner are both
    // set.
    if (count != 1)
        return invalidJson(kInvalidKindKeysMessage);
    if (!inner->is_object())
        return invalidJson("the value of " + std::string(kCaseNames[static_cast<int>(*found)]) + " is not an object");
    return decodeCase(*found, *inner);
}

// The plain strings are checked first, then the presence of icon and kind, then their contents.
// With several faults only the earliest in that order is reported, and errors from the inner
// decoders are passed on unchanged.
Result<Action> decodeAction(const Json &json)
{
    if (!json.is_object())
        return invalidJson("action is not an object");
    JsonReader r(json, "action");
    Action a;
    a.id = r.required<QString>("id");
    a.label = r.required<QString>("label");
    a.color = r.required<QString>("color");
    if (!r.ok())
        return invalidJson(r.error());
    const Json *icon = r.member("icon");
    if (!icon)
        return invalidJson("action.icon is missing");
    const Json *kind = r.member("kind");
    if (!kind)
        return invalidJson("action.kind is missing");
    auto decodedIcon = decodeIcon(*icon);
    if (!decodedIcon)
        return decodedIcon.error();
    auto decodedKind = decodeKind(*kind);
    if (!decodedKind)
        return decodedKind.error();
    a.icon = std::move(decodedIcon).value();
    a.kind = std::move(decodedKind).value();
    return a;
}

// MediaControl

const std::array<MediaControl, 6> &MediaControl::allCases()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::array<MediaControl, 6> all = {playPause, next, previous, volumeUp, volumeDown, mute};
    return all;
}

// Searches allCases() by rawValue(), so there is no second table of names. A new control must be
// added to both, or its stored name won't be recognised.
std::optional<MediaControl> MediaControl::fromRawValue(QStringView raw)
{
    for (const MediaControl m : allCases()) {
        if (raw == m.rawValue())
            return m;
    }
    return std::nullopt;
}

// These strings are what a media action stores, so they must not change with the language or the
// wording of titles.
QString MediaControl::rawValue() const
{
    switch (m_value) {
    case playPause: return QStringLiteral("playPause");
    case next: return QStringLiteral("next");
    case previous: return QStringLiteral("previous");
    case volumeUp: return QStringLiteral("volumeUp");
    case volumeDown: return QStringLiteral("volumeDown");
    case mute: return QStringLiteral("mute");
    }
    return {};
}

// This text is also what title() passes to the translations, so rewording it changes what is
// looked up there.
QString MediaControl::portugueseTitle() const
{
    switch (m_value) {
    case playPause: return QStringLiteral("Tocar ou pausar");
    case next: return QStringLiteral("Próxima");
    case previous: return QStringLiteral("Anterior");
    case volumeUp: return QStringLiteral("Aumentar o volume");
    case volumeDown: return QStringLiteral("Diminuir o volume");
    case mute: return QStringLiteral("Tirar e pôr o som");
    }
    return {};
}

QString MediaControl::title() const
{
    return Translations::localized(portugueseTitle());
}

bool MediaControl::isMediaKey() const
{
    return m_value == playPause || m_value == next || m_value == previous;
}

// Must agree with isMediaKey(): the three controls it accepts have a number here, and the volume
// controls and mute give -1.
int MediaControl::mediaKeyType() const
{
    switch (m_value) {
    case playPause: return 16;
    case next: return 17;
    case previous: return 18;
    default: return -1;
    }
}

// PowerAction

const std::array<PowerAction, 3> &PowerAction::allCases()
{
    static const std::array<PowerAction, 3> all = {sleep, restart, shutdown};
    return all;
}

// Works like MediaControl::fromRawValue(): "sleep" is found, while "Sleep" or an empty string
// gives nothing.
std::optional<PowerAction> PowerAction::fromRawValue(QStringView raw)
{
    for (const PowerAction p : allCases()) {
        if (raw == p.rawValue())
            return p;
    }
    return std::nullopt;
}

QString PowerAction::rawValue() const
{
    switch (m_value) {
    case sleep: return QStringLiteral("sleep");
    case restart: return QStringLiteral("restart");
    case shutdown: return QStringLiteral("shutdown");
    }
    return {};
}

QString PowerAction::portugueseTitle() const
{
    switch (m_value) {
    case sleep: return QStringLiteral("Repouso");
    case restart: return QStringLiteral("Reiniciar");
    case shutdown: return QStringLiteral("Desligar");
    }
    return {};
}

// The button text repeats portugueseTitle() for the same action, so a change to one should be made
// in the other.
PowerAction::Confirmation PowerAction::portugueseConfirmation() const
{
    switch (m_value) {
    case sleep:
        return {QStringLiteral("Pôr o Mac em repouso?"),
                QStringLiteral("O deck volta a responder quando o Mac acordar."), QStringLiteral("Repouso")};
    case restart:
        return {QStringLiteral("Reiniciar o Mac?"),
                QStringLiteral("Os apps abertos podem pedir para salvar antes; se algum não deixar, o Mac não reinicia."),
                QStringLiteral("Reiniciar")};
    case shutdown:
        return {QStringLiteral("Desligar o Mac?"),
                QStringLiteral("Os apps abertos podem pedir para salvar antes; se algum não deixar, o Mac não desliga."),
                QStringLiteral("Desligar")};
    }
    return {};
}

QString PowerAction::title() const
{
    return Translations::localized(portugueseTitle());
}

// Title, message and button are looked up separately, so each of the three Portuguese texts needs
// its own translation.
PowerAction::Confirmation PowerAction::confirmation() const
{
    const Confirmation c = portugueseConfirmation();
    return {Translations::localized(c.title), Translations::localized(c.message), Translations::localized(c.button)};
}

} // namespace brimtile
