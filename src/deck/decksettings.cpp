/*
 * Keeps the deck's display settings in memory, backed by one JSON file. Loading is all or nothing:
 * a file that fails to decode anywhere leaves the defaults in place. Reads look for a stored entry
 * first and otherwise work out a default from the form of the key. Setters go through edit() and
 * commit(), which compare the old and new values, save, and signal.
 */
#include "deck/decksettings.h"

#include "base/logging.h"
#include "base/storedfile.h"

namespace brimtile {

namespace {

std::string keyText(const QString &key)
{
    return key.toStdString();
}

} // namespace

QString DeckSettings::rawValue(Show show)
{
    switch (show) {
    case Show::always:
        return QStringLiteral("always");
    case Show::whenAvailable:
        return QStringLiteral("whenAvailable");
    case Show::never:
        return QStringLiteral("never");
    }
    // Reached only by a value outside the enum; the switch has no default label, so a compiler can
    // warn when a new case is left out.
    return QStringLiteral("always");
}

std::optional<DeckSettings::Show> DeckSettings::showFromRawValue(QStringView raw)
{
    // Compares against rawValue(), so the names live in one place. The match is exact: "never" is
    // found, "Never" gives nullopt.
    for (const Show show : allShows) {
        if (raw == rawValue(show))
            return show;
    }
    return std::nullopt;
}

// MARK: GroupOptions

Json DeckSettings::GroupOptions::toJson() const
{
    Json json = Json::object();
    // An absent list is left out of the JSON instead of being written as empty, because the two
    // differ: absent means the first four items, empty means no lines at all.
    if (lines)
        json["lines"] = jsonArray(*lines);
    json["compare"] = compare;
    if (source)
        json["source"] = source->toStdString();
    json["yellow"] = yellow;
    json["red"] = red;
    json["staleMinutes"] = staleMinutes;
    return json;
}

Result<DeckSettings::GroupOptions> DeckSettings::GroupOptions::fromJson(const Json &json)
{
    JsonReader reader(json, "group options");
    GroupOptions options;
    options.lines = reader.optional<QStringList>("lines");
    options.compare = reader.required<bool>("compare");
    options.source = reader.optional<QString>("source");
    options.yellow = reader.required<qint64>("yellow");
    options.red = reader.required<qint64>("red");
    options.staleMinutes = reader.required<qint64>("staleMinutes");
    // One check after all the reads is enough, since the reader carries the error; options must
    // not be used before it.
    if (!reader.ok())
        return invalidJson(reader.error());
    return options;
}

// MARK: Values

Json DeckSettings::Values::toJson() const
{
    Json json = Json::object();
    Json showJson = Json::object();
    for (const auto &[key, value] : show)
        showJson[keyText(key)] = rawValue(value).toStdString();
    json["show"] = std::move(showJson);
    Json spanJson = Json::object();
    for (const auto &[key, value] : span)
        spanJson[keyText(key)] = value;
    json["span"] = std::move(spanJson);
    json["memoryLegend"] = memoryLegend;
    json["diskShowsUsed"] = diskShowsUsed;
    json["networkInBits"] = networkInBits;
    json["batteryWarning"] = batteryWarning;
    Json groupsJson = Json::object();
    for (const auto &[id, options] : groups)
        groupsJson[keyText(id)] = options.toJson();
    json["groups"] = std::move(groupsJson);
    return json;
}

Result<DeckSettings::Values> DeckSettings::Values::fromJson(const Json &json)
{
    if (!json.is_object())
        return invalidJson("settings are not an object");
    // Gives nullptr both for a missing member and for one of another type, so the loop below can
    // report the two alike.
    const auto objectMember = [&](const char *name) -> const Json * {
        const auto it = json.find(name);
        return it == json.end() || !it->is_object() ? nullptr : &*it;
    };
    Values values;
    const Json *show = objectMember("show");
    const Json *span = objectMember("span");
    const Json *groups = objectMember("groups");
    for (const auto &[member, name] : {std::pair{show, "show"}, std::pair{span, "span"}, std::pair{groups, "groups"}}) {
        if (!member)
            return invalidJson(std::string(name) + " is missing or is not an object");
    }
    // One bad entry rejects the whole file, not just its key, so a partly read set of values can't
    // be saved over the original.
    for (const auto &[key, value] : show->items()) {
        const auto raw = jsonAs<QString>(value);
        const auto parsed = raw ? showFromRawValue(*raw) : std::nullopt;
        if (!parsed)
            return invalidJson("show of " + key + " is not a Show name");
        values.show[QString::fromStdString(key)] = *parsed;
    }
    for (const auto &[key, value] : span->items()) {
        const auto cells = jsonAs<qint64>(value);
        if (!cells)
            return invalidJson("span of " + key + " is not an integer");
        values.span[QString::fromStdString(key)] = *cells;
    }
    for (const auto &[id, value] : groups->items()) {
        auto options = GroupOptions::fromJson(value);
        if (!options)
            return invalidJson("group " + id + ": " + options.error().message.toStdString());
        values.groups[QString::fromStdString(id)] = std::move(options).value();
    }
    JsonReader reader(json, "settings");
    values.memoryLegend = reader.required<bool>("memoryLegend");
    values.diskShowsUsed = reader.required<bool>("diskShowsUsed");
    values.networkInBits = reader.required<bool>("networkInBits");
    values.batteryWarning = reader.required<qint64>("batteryWarning");
    if (!reader.ok())
        return invalidJson(reader.error());
    return values;
}

// MARK: DeckSettings

DeckSettings::DeckSettings(std::optional<QString> storePath, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_file(new StoredFile(std::move(storePath), clock, this))
{
    const StoredFile::Contents contents = m_file->read();
    // In any other state the default member values stand.
    if (contents.state != StoredFile::State::Loaded)
        return;
    const auto json = parseJson(contents.bytes);
    Result<Values> loaded = json ? Values::fromJson(*json) : Result<Values>(invalidJson("not JSON"));
    if (loaded) {
        m_values = std::move(loaded).value();
    } else {
        qCWarning(lcData) << "settings.json does not decode:" << qUtf8Printable(loaded.error().message);
        // Marked before any setter can save, so that the first save doesn't simply replace the
        // unreadable file.
        m_file->markDamaged();
    }
}

DeckSettings::~DeckSettings() = default;

const std::optional<QString> &DeckSettings::storePath() const
{
    return m_file->path();
}

std::optional<Action::Kind> DeckSettings::actionKind(const QString &actionId) const
{
    if (!m_actionKind)
        return std::nullopt;
    return m_actionKind(actionId);
}

DeckSettings::Show DeckSettings::show(const QString &key) const
{
    const auto it = m_values.show.find(key);
    if (it != m_values.show.end())
        return it->second;
    return defaultShow(key);
}

// Defaults depend on the kind of key. For "action:42" the lookup is asked about "42"; an unknown
// action, or any call before the lookup is set, gives always.
DeckSettings::Show DeckSettings::defaultShow(const QString &key) const
{
    if (key == QLatin1String("network") || key == QLatin1String("gpu") || key == QLatin1String("battery"))
        return Show::whenAvailable;
    if (key.startsWith(kGroupPrefix))
        return Show::whenAvailable;
    if (key.startsWith(kActionPrefix)) {
        const auto kind = actionKind(key.mid(kActionPrefix.size()));
        if (kind
            && (kind->is(Action::Kind::Case::openApp) || kind->is(Action::Kind::Case::openFile)
                || kind->is(Action::Kind::Case::monitorInput)))
            return Show::whenAvailable;
        return Show::always;
    }
    return Show::always;
}

// Counts in deck cells: without a stored entry "memory" and "group:x" give 2, "cpu" gives 1. A
// stored number is returned as it is, with no range check.
qint64 DeckSettings::span(const QString &key) const
{
    const auto it = m_values.span.find(key);
    if (it != m_values.span.end())
        return it->second;
    if (key == QLatin1String("memory") || key.startsWith(kGroupPrefix) || key.startsWith(kSessionsPrefix))
        return 2;
    return 1;
}

DeckSettings::GroupOptions DeckSettings::groupOptions(const QString &groupId) const
{
    const auto it = m_values.groups.find(groupId);
    if (it != m_values.groups.end())
        return it->second;
    return GroupOptions{};
}

QStringList DeckSettings::lines(const QString &groupId, const QStringList &itemIds) const
{
    const GroupOptions options = groupOptions(groupId);
    // Without a choice, four items are all shown and seven are cut to the first four.
    if (!options.lines)
        return itemIds.size() < 5 ? itemIds : itemIds.mid(0, 4);
    QStringList chosen;
    // Walks itemIds, not the stored list, so the group's order wins and ids no longer in the group
    // drop out: items a, b, c with stored c, a, x give a, c.
    for (const QString &id : itemIds) {
        if (options.lines->contains(id))
            chosen.append(id);
    }
    return chosen;
}

void DeckSettings::setShow(Show show, const QString &key)
{
    edit([&](Values &next) { next.show[key] = show; });
}

// Showing stores always, so a key that was on whenAvailable loses that setting.
void DeckSettings::setVisible(bool visible, const QString &key)
{
    setShow(visible ? Show::always : Show::never, key);
}

void DeckSettings::setSpan(qint64 span, const QString &key)
{
    edit([&](Values &next) { next.span[key] = span; });
}

void DeckSettings::setMemoryLegend(bool on)
{
    edit([&](Values &next) { next.memoryLegend = on; });
}

void DeckSettings::setDiskShowsUsed(bool on)
{
    edit([&](Values &next) { next.diskShowsUsed = on; });
}

void DeckSettings::setNetworkInBits(bool on)
{
    edit([&](Values &next) { next.networkInBits = on; });
}

void DeckSettings::setBatteryWarning(qint64 percent)
{
    edit([&](Values &next) { next.batteryWarning = percent; });
}

void DeckSettings::setGroupOptions(const GroupOptions &options, const QString &groupId)
{
    edit([&](Values &next) { next.groups[groupId] = options; });
}

// Erasing a key that isn't stored leaves the values equal, so commit() then neither saves nor
// signals.
void DeckSettings::forgetAction(const QString &actionId)
{
    edit([&](Values &next) { next.show.erase(kActionPrefix + actionId); });
}

// The change is made on a copy, because commit() needs the old values intact to tell whether
// anything differs.
void DeckSettings::edit(const std::function<void(Values &)> &change)
{
    Values next = m_values;
    change(next);
    commit(std::move(next));
}

bool DeckSettings::flush()
{
    return m_file->flush();
}

void DeckSettings::commit(Values next)
{
    // Compares stored entries, not their effect: setting "cpu" to always for the first time adds a
    // map entry, so it saves and signals although show() answers as before.
    if (next == m_values)
        return;
    // The new values are in place before either signal, so a slot that reads a getter sees them.
    // valuesChanged() comes before the save and changed() after it, whether or not the save
    // worked.
    m_values = std::move(next);
    Q_EMIT valuesChanged();
    // A failed save is retried by the stored file; the change holds in memory.
    m_file->save(encodeJsonBytes(m_values.toJson()));
    Q_EMIT changed();
}

} // namespace brimtile
