/*
 * Remembers in the user defaults which settings files were connected to the app, and for which
 * parts, and works out from that the notices to show. refresh() reads the places from disk,
 * reconciles the stored record with them and derives the notices. It replaces each cached value,
 * and emits its signal, only when that value differs. The dismiss and disconnect methods change
 * the stored record or the set of dismissed folder names and then rely on refresh(), so notices
 * follow from stored state and disk rather than being edited directly.
 */
#include "claude/claudecodewatch.h"

#include <QLocale>

#include "claude/claudecodescripts.h"
#include "platform/userdefaults.h"
#include "base/jsoncoding.h"
#include "base/translations.h"

namespace brimtile {

namespace {

const char *partName(ClaudeCodeWatch::Part part)
{
    return part == ClaudeCodeWatch::Part::Limits ? "limits" : "sessions";
}

std::optional<Json> storedJson(const UserDefaults &defaults, const QString &key)
{
    const auto text = defaults.string(key);
    if (!text)
        return std::nullopt;
    return parseJson(text->toUtf8());
}

} // namespace

// Built from the kind and settings path alone, so a notice keeps its id across refreshes and
// dismiss() can find it again, as in "broken:/home/u/.claude/settings.json". Found and Outdated
// need no path because notices() adds at most one of each.
QString ClaudeCodeWatch::Notice::id() const
{
    switch (kind) {
    case Kind::Found:
        return QStringLiteral("found");
    case Kind::NewAccount:
        return QStringLiteral("new:") + (places.isEmpty() ? QString() : places.first().settings);
    case Kind::Broken:
        return QStringLiteral("broken:") + (places.isEmpty() ? QString() : places.first().settings);
    case Kind::Outdated:
        return QStringLiteral("outdated");
    }
    return {};
}

ClaudeCodeWatch::MakeSetup ClaudeCodeWatch::defaultMakeSetup(const QString &home)
{
    // The search for jq runs on each call, so a jq installed while the app is running is picked up
    // by the next refresh().
    return [home] { return ClaudeCodeSetup(home, ClaudeCodeSetup::findJQ()); };
}

ClaudeCodeWatch::ClaudeCodeWatch(UserDefaults &defaults, MakeSetup makeSetup, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_makeSetup(std::move(makeSetup))
{
}

// One value of the wrong type discards the whole record, whereas an unknown part name is merely
// skipped. A path whose names are all unknown stays in the map with no parts, and still counts as
// connected in notices().
ClaudeCodeWatch::Connected ClaudeCodeWatch::connected() const
{
    const auto json = storedJson(m_defaults, kConnectedKey);
    if (!json || !json->is_object())
        return {};
    Connected map;
    for (const auto &[path, list] : json->items()) {
        if (!list.is_array())
            return {};
        Parts parts;
        for (const Json &name : list) {
            if (!name.is_string())
                return {};
            if (name == "limits")
                parts.insert(Part::Limits);
            else if (name == "sessions")
                parts.insert(Part::Sessions);
        }
        map[QString::fromStdString(path)] = parts;
    }
    return map;
}

void ClaudeCodeWatch::storeConnected(const Connected &connected)
{
    Json object = Json::object();
    for (const auto &[path, parts] : connected) {
        Json list = Json::array();
        for (const Part part : parts) // Limits < Sessions: already sorted by name
            list.push_back(partName(part));
        object[path.toStdString()] = list;
    }
    m_defaults.setString(kConnectedKey, QString::fromStdString(encodeJsonUnescapedSlashes(object)));
}

std::set<QString> ClaudeCodeWatch::dismissed() const
{
    const auto json = storedJson(m_defaults, kDismissedKey);
    std::set<QString> set;
    if (!json || !json->is_array())
        return set;
    for (const Json &name : *json) {
        if (name.is_string())
            set.insert(QString::fromStdString(name.get<std::string>()));
    }
    return set;
}

void ClaudeCodeWatch::storeDismissed(const std::set<QString> &dismissed)
{
    Json list = Json::array();
    for (const QString &name : dismissed)
        list.push_back(name.toStdString());
    m_defaults.setString(kDismissedKey, QString::fromStdString(encodeJsonUnescapedSlashes(list)));
}

void ClaudeCodeWatch::refresh()
{
    const ClaudeCodeSetup setup = m_makeSetup();
    const bool hasJQ = setup.jq().has_value();
    const QList<Place> places = setup.places();

    const Connected stored = connected();
    Connected map;
    // Entries whose settings file is no longer among the places are dropped here.
    for (const auto &[path, parts] : stored) {
        if (std::any_of(places.begin(), places.end(), [&](const Place &p) { return p.settings == path; }))
            map[path] = parts;
    }
    // Parts found on disk are added to the record, but missing ones are not taken out. That
    // difference is what reveals a broken connection: with both parts stored and only the hooks
    // left in the file, the record keeps Limits and notices() reports it.
    for (const Place &place : places) {
        Parts present;
        if (place.statusline.kind != ClaudeCodeSetup::Statusline::Kind::Wrappable)
            present.insert(Part::Limits);
        if (place.hooks != ClaudeCodeSetup::Hooks::None)
            present.insert(Part::Sessions);
        // Without this check, operator[] would create an empty entry for an untouched place, which
        // notices() would then take as connected.
        if (!present.empty())
            map[place.settings].insert(present.begin(), present.end());
    }
    if (map != stored)
        storeConnected(map);
    const QList<Notice> notices = ClaudeCodeWatch::notices(places, map, dismissed());

    // Handlers of an earlier signal still find the old values in the members assigned further
    // down; noticesChanged() comes last, when all three are current.
    if (m_hasJQ != hasJQ) {
        m_hasJQ = hasJQ;
        Q_EMIT hasJQChanged();
    }
    if (m_places != places) {
        m_places = places;
        Q_EMIT placesChanged();
    }
    if (m_notices != notices) {
        m_notices = notices;
        Q_EMIT noticesChanged();
    }
}

QList<ClaudeCodeWatch::Notice> ClaudeCodeWatch::notices(const QList<Place> &places, const Connected &connected,
                                                        const std::set<QString> &dismissed)
{
    using Kind = ClaudeCodeSetup::Statusline::Kind;
    QList<Notice> list;
    for (const Place &place : places) {
        // A place that could not be read may carry the default Wrappable and None, which would
        // look like removed parts.
        if (!place.isReadable)
            continue;
        const auto entry = connected.find(place.settings);
        const Parts parts = entry != connected.end() ? entry->second : Parts();
        const bool limits = parts.count(Part::Limits) && place.statusline.kind == Kind::Wrappable;
        // Outdated hooks still count as present, so they lead to the Outdated notice below and not
        // to a Broken one.
        const bool sessions = parts.count(Part::Sessions) && place.hooks == ClaudeCodeSetup::Hooks::None;
        if (limits || sessions)
            list.append({Notice::Kind::Broken, {}, {place}, limits, sessions});
    }
    QList<Place> outdated;
    for (const Place &place : places) {
        if (place.isReadable && place.hooks == ClaudeCodeSetup::Hooks::Outdated)
            outdated.append(place);
    }
    if (!outdated.isEmpty())
        list.append({Notice::Kind::Outdated, {}, outdated, false, false});
    if (!connected.empty()) {
        for (const Place &place : places) {
            if (!place.isReadable || connected.count(place.settings))
                continue;
            // One folder not yet dismissed is enough to show the place: if .claude is dismissed
            // but .claude-work leads to the same file, the notice appears.
            const bool allDismissed = std::all_of(place.folders.begin(), place.folders.end(),
                                                  [&](const QString &f) { return dismissed.count(f) > 0; });
            if (!allDismissed)
                list.append({Notice::Kind::NewAccount, {}, {place}, false, false});
        }
    } else {
        // With nothing connected, one Found notice stands for all places. It lists already
        // dismissed folders too, and having no folders gives no notice.
        QStringList folders;
        for (const Place &place : places)
            folders.append(place.folders);
        const bool someOpen = std::any_of(folders.begin(), folders.end(),
                                          [&](const QString &f) { return dismissed.count(f) == 0; });
        if (someOpen)
            list.append({Notice::Kind::Found, folders, {}, false, false});
    }
    return list;
}

void ClaudeCodeWatch::dismiss(const Notice &notice)
{
    switch (notice.kind) {
    case Notice::Kind::Found:
    case Notice::Kind::NewAccount: {
        std::set<QString> set = dismissed();
        const QStringList folders = notice.kind == Notice::Kind::Found
            ? notice.folders
            : (notice.places.isEmpty() ? QStringList() : notice.places.first().folders);
        set.insert(folders.begin(), folders.end());
        storeDismissed(set);
        break;
    }
    case Notice::Kind::Broken: {
        if (notice.places.isEmpty())
            return;
        const Place &place = notice.places.first();
        Connected map = connected();
        const auto entry = map.find(place.settings);
        // Forgetting the missing parts ends the notice, since refresh() adds back only what is on
        // disk. For example, {Limits, Sessions} with Limits missing becomes {Sessions}.
        if (entry != map.end()) {
            if (notice.limits)
                entry->second.erase(Part::Limits);
            if (notice.sessions)
                entry->second.erase(Part::Sessions);
            if (entry->second.empty()) {
                map.erase(entry);
                // A place left without parts is no longer connected, so its folders are dismissed
                // as well; otherwise it would return at once as a NewAccount or Found notice.
                std::set<QString> set = dismissed();
                set.insert(place.folders.begin(), place.folders.end());
                storeDismissed(set);
            }
        }
        storeConnected(map);
        break;
    }
    case Notice::Kind::Outdated:
        // An Outdated notice cannot be dismissed: nothing is stored, and it goes away once the
        // hooks on disk are no longer outdated.
        return;
    }
    refresh();
}

void ClaudeCodeWatch::dismiss(const QString &noticeID)
{
    for (const Notice &notice : std::as_const(m_notices)) {
        if (notice.id() == noticeID) {
            // The copy is needed because refresh(), called inside, may replace m_notices and
            // destroy the element this reference points to. Returning right after also keeps the
            // loop off the replaced list.
            dismiss(Notice(notice));
            return;
        }
    }
}

// Call this after the settings files have been edited, because refresh() records again any part
// still found in them. Dismissing the folders known from the last refresh keeps them from being
// offered again as Found.
void ClaudeCodeWatch::disconnected()
{
    storeConnected({});
    std::set<QString> set = dismissed();
    for (const Place &place : std::as_const(m_places))
        set.insert(place.folders.begin(), place.folders.end());
    storeDismissed(set);
    refresh();
}

QString placeName(const QStringList &folders)
{
    QStringList names;
    for (const QString &folder : folders)
        names.append(QStringLiteral("~/") + folder);
    // The locale supplies the separators and the joining word, so .claude and .claude-work read as
    // "~/.claude and ~/.claude-work" in English.
    return Translations::interfaceLocale().createSeparatedList(names);
}

QString accountCountText(const QStringList &folders)
{
    if (folders.size() == 1)
        return claudeText("1 conta");
    return claudeText("%1 contas").arg(folders.size());
}

} // namespace brimtile
