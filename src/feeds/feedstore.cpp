/*
 * Turns posted JSON into a list of feed sources, keeps that list and the token hashes in a stored
 * file, and derives groups, widget keys and deck infos from it. A post passes three stages:
 * decoding tests its shape, check() its ids and limits, and the merge cleans the texts and updates
 * a copy of the source. That copy goes back through setSources(), then a delayed save is scheduled
 * and the signals go out. The queries work from m_sources on each call, so no derived state has to
 * be kept in step.
 */
#include "feeds/feedstore.h"

#include <algorithm>
#include <utility>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSet>

#include "feeds/feedtext.h"
#include "base/clock.h"
#include "base/storedfile.h"
#include "base/tokens.h"

namespace brimtile {

Q_LOGGING_CATEGORY(lcFeeds, "marlo.brimtile.feeds")

namespace {

std::optional<FeedStore::Post::Item> decodeItem(const Json &json)
{
    if (!json.is_object())
        return std::nullopt;
    // The reader is asked once, after the fields are read, whether all of them had the right form.
    JsonReader reader(json, "item");
    FeedStore::Post::Item item = readFeedItemFields(reader);
    if (!reader.ok())
        return std::nullopt;
    return item;
}

// Tests the shape only; id syntax and limits are left to check(). A single malformed part refuses
// the whole post, so a half-read post never reaches the merge.
std::optional<FeedStore::Post> decodePost(const Json &json)
{
    if (!json.is_object())
        return std::nullopt;
    JsonReader reader(json, "post");
    FeedStore::Post post;
    post.source = reader.required<QString>("source");
    post.title = reader.optional<QString>("title");
    // A missing group is fine, but one that is present must be complete: id and title are
    // required.
    if (const Json *group = reader.member("group")) {
        if (!group->is_object())
            return std::nullopt;
        JsonReader groupReader(*group, "group");
        FeedGroup posted;
        posted.id = groupReader.required<QString>("id");
        posted.title = groupReader.required<QString>("title");
        posted.icon = groupReader.optional<QString>("icon");
        if (!groupReader.ok())
            return std::nullopt;
        post.group = std::move(posted);
    }
    if (const Json *activity = reader.member("activity")) {
        if (!activity->is_object())
            return std::nullopt;
        JsonReader activityReader(*activity, "activity");
        FeedStore::Post::Activity posted;
        posted.id = activityReader.required<QString>("id");
        posted.state = activityReader.required<QString>("state");
        posted.label = activityReader.optional<QString>("label");
        posted.ttl = activityReader.optional<double>("ttl");
        posted.at = activityReader.optional<double>("at");
        if (!activityReader.ok())
            return std::nullopt;
        post.activity = std::move(posted);
    }
    // The items array is required even for a post that only reports an activity; such a post sends
    // an empty array.
    const Json *items = reader.member("items");
    if (!items || !items->is_array())
        return std::nullopt;
    post.items.reserve(static_cast<qsizetype>(items->size()));
    for (const Json &element : *items) {
        auto item = decodeItem(element);
        if (!item)
            return std::nullopt;
        post.items.append(std::move(*item));
    }
    // This late test covers source and title, which were read at the top without a test of their
    // own.
    if (!reader.ok())
        return std::nullopt;
    return post;
}

} // namespace

std::optional<FeedStore::Post> FeedStore::Post::decode(const QByteArray &body)
{
    const auto json = parseJson(body);
    if (!json)
        return std::nullopt;
    return decodePost(*json);
}

std::optional<FeedGroup> feedGroupFromPost(const FeedGroup &posted, const IconCatalog &icons)
{
    // The icon is less strict than the title: an unusable icon name only leaves the group without
    // an icon.
    auto title = cleanFeedText(posted.title);
    if (!title)
        return std::nullopt;
    return FeedGroup{posted.id, *title, feedIcon(posted.icon, icons)};
}

// Applies the rules for content after the shape was accepted. An empty result makes apply() skip
// this one item while the rest of the post still counts.
std::optional<FeedItem> feedItemFromPost(const FeedStore::Post::Item &posted, const QDateTime &now,
                                         const IconCatalog &icons)
{
    std::optional<double> value;
    // Out-of-range numbers are pulled to the nearest end instead of refused: 130 becomes 100 and
    // -5 becomes 0.
    if (posted.value)
        value = std::clamp(*posted.value, 0.0, 100.0);
    std::optional<QStringList> lines;
    if (posted.lines) {
        QStringList kept;
        // The limit counts posted lines, not kept ones. A blank line among the first kMaxFeedLines
        // is dropped but still uses up its place, so no later line moves in.
        for (qsizetype i = 0; i < posted.lines->size() && i < kMaxFeedLines; ++i) {
            if (auto line = cleanFeedText(posted.lines->at(i)))
                kept.append(*line);
        }
        lines = std::move(kept);
    }
    const bool percent = posted.kind == u"percent";
    // A percent item needs a value, and every other kind needs at least one line left after
    // cleaning. Text lines that are all blank therefore drop the item.
    if (percent ? !value : (!lines || lines->isEmpty()))
        return std::nullopt;
    auto label = cleanFeedText(posted.label);
    if (!label)
        return std::nullopt;
    FeedItem item;
    item.id = posted.id;
    item.kind = posted.kind;
    item.label = *label;
    if (posted.short_)
        item.short_ = cleanFeedText(*posted.short_);
    item.icon = feedIcon(posted.icon, icons);
    // Only the member that belongs to the kind is stored, so a percent item posted with lines
    // loses them.
    if (percent)
        item.value = value;
    else
        item.lines = std::move(lines);
    item.until = posted.until;
    // An explicit false is stored like a missing member, which keeps the two from comparing as
    // different.
    if (posted.compare == true)
        item.compare = true;
    item.receivedAt = now;
    return item;
}

// Rebuilds the activity list in one pass: expired entries go, the reported one is replaced and
// moved to the end, and the oldest reports fall off the front when the list is too long. After any
// call source.activity holds a list, even if it is empty.
void applyActivity(FeedSource &source, const FeedStore::Post::Activity &posted, const QDateTime &now)
{
    const QList<FeedActivity> existing = source.activity.value_or(QList<FeedActivity>{});
    // Searched before expired entries are dropped, because the label of an expired entry can still
    // be reused below.
    std::optional<FeedActivity> previous;
    for (const FeedActivity &entry : existing) {
        if (entry.id == posted.id) {
            previous = entry;
            break;
        }
    }
    QList<FeedActivity> kept;
    for (const FeedActivity &entry : existing) {
        if (entry.isLive(now))
            kept.append(entry);
    }
    std::optional<FeedActivity> livePrevious;
    for (const FeedActivity &entry : kept) {
        if (entry.id == posted.id) {
            livePrevious = entry;
            break;
        }
    }
    // A report older than the stored one arrived out of order and is ignored, though the pruned
    // list is still kept. With stored time 20, a report at 15 is ignored and one at 20 is taken.
    // If either side has no time, the report is taken.
    if (livePrevious && livePrevious->at && posted.at && *livePrevious->at > *posted.at) {
        source.activity = std::move(kept);
        return;
    }
    // Removing the old entry and appending the new one keeps ids unique and the list ordered by
    // latest report, which the trimming at the end relies on.
    kept.removeIf([&](const FeedActivity &entry) { return entry.id == posted.id; });

    FeedActivity entry;
    entry.id = posted.id;
    entry.state = posted.state;
    // An ended session gets its own fixed lifetime whatever was posted. Other states may ask for
    // less than the default but not more, and at least 1: a ttl of 0.2 becomes 1, and a missing
    // one becomes the default.
    entry.ttl = posted.state == u"ended" ? kEndedActivityTtl
                                         : std::clamp(posted.ttl.value_or(kDefaultActivityTtl), 1.0, kDefaultActivityTtl);
    if (posted.label)
        entry.label = cleanFeedText(*posted.label);
    // A report with a missing or blank label keeps the label already known for this id.
    if (!entry.label && previous)
        entry.label = previous->label;
    // The start time moves only when the state changes or no live entry exists. Repeated reports
    // of the same state keep the first time, so a duration counted from it does not restart.
    if (!livePrevious || livePrevious->state != posted.state)
        entry.since = now;
    else
        entry.since = livePrevious->since.value_or(livePrevious->receivedAt);
    entry.at = posted.at;
    entry.receivedAt = now;
    kept.append(std::move(entry));
    // Cuts from the front, where the entries that have gone longest without a report stand.
    if (kept.size() > kMaxFeedActivities)
        kept.remove(0, kept.size() - kMaxFeedActivities);
    source.activity = std::move(kept);
}

// Reorders only the items the post names, within the places they already hold; other items do not
// move. With stored a, b, c, d and a post naming d, b, the places are 1 and 3, and the result is
// a, d, c, b.
bool reorderItems(FeedSource &source, const FeedStore::Post &post)
{
    QStringList before;
    for (const FeedItem &item : source.items)
        before.append(item.id);
    QStringList wanted;
    for (const auto &posted : post.items) {
        // Skips repeated ids, and ids that were not stored because the item was dropped or the
        // list was full. The lookup of each wanted id below depends on this.
        if (!wanted.contains(posted.id) && before.contains(posted.id))
            wanted.append(posted.id);
    }
    QList<qsizetype> slots;
    for (qsizetype i = 0; i < source.items.size(); ++i) {
        if (wanted.contains(source.items[i].id))
            slots.append(i);
    }
    // The items are copied out first, since writing straight into the places would overwrite items
    // still to be moved.
    QList<FeedItem> ordered;
    for (const QString &id : wanted)
        ordered.append(source.items[source.indexOfItem(id)]);
    for (qsizetype k = 0; k < ordered.size() && k < slots.size(); ++k)
        source.items[slots[k]] = ordered[k];
    // Compares with the ids noted at the start, so a post that names items in their present order
    // reports no change.
    for (qsizetype i = 0; i < source.items.size(); ++i) {
        if (source.items[i].id != before[i])
            return true;
    }
    return false;
}

FeedStore::FeedStore(std::optional<QString> storePath, Clock &clock, std::chrono::milliseconds saveDelay, QObject *parent)
    : FeedStore(std::move(storePath), clock, IconCatalog::bundled(), saveDelay, parent)
{
}

FeedStore::FeedStore(std::optional<QString> storePath, Clock &clock, IconCatalog icons,
                     std::chrono::milliseconds saveDelay, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_icons(std::move(icons))
    , m_saveDelay(saveDelay)
    , m_file(new StoredFile(std::move(storePath), clock, this))
{
    // Runs last because it needs m_file.
    load();
}

// A waiting delayed save is not written here; flush() has to be called before destruction for
// that.
FeedStore::~FeedStore() = default;

// Decodes into locals and assigns the members only when everything was read, so a bad file leaves
// the store empty and not half filled. It assigns directly, without the setters, and so emits no
// change signals.
void FeedStore::load()
{
    const auto contents = m_file->read();
    if (contents.state != StoredFile::State::Loaded)
        return;
    const auto json = parseJson(contents.bytes);
    bool ok = json && json->is_object();
    std::optional<QString> tokenHash;
    std::optional<QString> pendingHash;
    std::optional<quint16> commandPort;
    QList<FeedSource> sources;
    if (ok) {
        JsonReader reader(*json, "feeds");
        tokenHash = reader.optional<QString>("tokenHash");
        pendingHash = reader.optional<QString>("pendingHash");
        commandPort = reader.optional<quint16>("commandPort");
        const Json *list = reader.member("sources");
        ok = reader.ok() && list && list->is_array();
        if (ok) {
            for (const Json &element : *list) {
                // One source that cannot be decoded discards the whole file content, token hashes
                // included.
                auto source = feedSourceFromStoredJson(element);
                if (!source) {
                    ok = false;
                    break;
                }
                sources.append(std::move(*source));
            }
        }
    }
    if (!ok) {
        qCWarning(lcFeeds) << "the stored feeds cannot be decoded; starting empty";
        // Reports the undecodable content to the file object before anything new is saved over it.
        m_file->markDamaged();
        return;
    }
    m_tokenHash = std::move(tokenHash);
    m_pendingHash = std::move(pendingHash);
    m_commandPort = commandPort;
    m_sources = std::move(sources);
}

Json FeedStore::toStoredJson() const
{
    Json json = Json::object();
    // Absent values are left out, and load() reads a missing member back as absent.
    if (m_tokenHash)
        json["tokenHash"] = m_tokenHash->toStdString();
    if (m_pendingHash)
        json["pendingHash"] = m_pendingHash->toStdString();
    if (m_commandPort)
        json["commandPort"] = *m_commandPort;
    Json list = Json::array();
    // The namespace is needed: inside this class the plain name finds the member function, not the
    // free function for one source.
    for (const FeedSource &source : m_sources)
        list.push_back(brimtile::toStoredJson(source));
    // Written even when the list is empty, because load() treats a missing array as damage.
    json["sources"] = std::move(list);
    return json;
}

// The setters return early on an equal value, so a signal means a real change. Changes to
// m_sources after loading go through here to keep that true.
void FeedStore::setSources(QList<FeedSource> sources)
{
    if (sources == m_sources)
        return;
    m_sources = std::move(sources);
    Q_EMIT sourcesChanged();
}

void FeedStore::setTokenHash(std::optional<QString> hash)
{
    if (hash == m_tokenHash)
        return;
    m_tokenHash = std::move(hash);
    Q_EMIT tokenHashChanged();
}

void FeedStore::setPendingHash(std::optional<QString> hash)
{
    if (hash == m_pendingHash)
        return;
    m_pendingHash = std::move(hash);
    Q_EMIT pendingHashChanged();
}

void FeedStore::setCommandPort(std::optional<quint16> port)
{
    if (port == m_commandPort)
        return;
    m_commandPort = port;
    Q_EMIT commandPortChanged();
}

void FeedStore::setSavePending(bool pending)
{
    if (pending == m_savePending)
        return;
    m_savePending = pending;
    Q_EMIT savePendingChanged();
}

// Raising the generation makes a timer that is already running do nothing when it fires.
void FeedStore::cancelDelayedSave()
{
    ++m_saveGeneration;
    setSavePending(false);
}

void FeedStore::save()
{
    // Comes first, since this write covers whatever the delayed save was waiting to store.
    cancelDelayedSave();
    if (!m_file->path())
        return;
    if (!m_file->save(encodeJsonBytes(toStoredJson())))
        qCWarning(lcFeeds) << "the feeds could not be saved now; the save is retried";
}

// Later changes do not push the save back. With a delay of 5 s, changes at 0 s and 4 s are written
// together at 5 s, so steady posting cannot hold off saving forever.
void FeedStore::scheduleSave()
{
    if (!m_file->path() || m_savePending)
        return;
    setSavePending(true);
    const quint64 generation = ++m_saveGeneration;
    m_clock.schedule(m_saveDelay, this, [this, generation] {
        // The flag alone is not enough. If timer 1 waits, save() raises the generation to 2 and a
        // new change starts timer 3; timer 1 then finds the flag set but its number outdated, and
        // leaves the save to timer 3.
        if (m_savePending && generation == m_saveGeneration)
            save();
    });
}

bool FeedStore::flush()
{
    if (m_savePending)
        save();
    return m_file->flush();
}

// Compares hashes only; the token itself is not kept. The pending hash is tried first, and until
// it is used the current token goes on working, so a token change does not cut off tools that
// still use the old one.
bool FeedStore::authorize(const QString &token)
{
    const QString hash = sha256Hex(token);
    if (m_pendingHash && constantTimeEquals(*m_pendingHash, hash)) {
        // Must come before the pending hash is cleared, as it copies from it. From here on the
        // previous token is refused.
        setTokenHash(m_pendingHash);
        setPendingHash(std::nullopt);
        save();
        return true;
    }
    if (!m_tokenHash)
        return false;
    return constantTimeEquals(*m_tokenHash, hash);
}

void FeedStore::notifyWidgetsChange()
{
    Q_EMIT widgetsChanged();
}

void FeedStore::notifyFeed(const FeedSource &source)
{
    Q_EMIT feedChanged(source);
}

// Saves and reports even when there was nothing to forget. The name hides QObject::disconnect,
// which needs its class name inside this class.
void FeedStore::disconnect()
{
    setTokenHash(std::nullopt);
    setPendingHash(std::nullopt);
    setCommandPort(std::nullopt);
    setSources({});
    save();
    notifyWidgetsChange();
}

// Changes nothing in the store. On Accepted, index is the source's place, or -1 for a new source
// that still fits.
FeedStore::PostResult FeedStore::check(const Post &post, qsizetype *index) const
{
    if (!isFeedSourceId(post.source))
        return PostResult::Rejected;
    for (const auto &item : post.items) {
        if (!isFeedItemId(item.id) || !isFeedItemKind(item.kind))
            return PostResult::Rejected;
    }
    if (post.group && !isFeedItemId(post.group->id))
        return PostResult::Rejected;
    if (post.activity && (!isFeedActivityId(post.activity->id) || !isFeedActivityState(post.activity->state)))
        return PostResult::Rejected;
    *index = indexOfSource(post.source);
    // The limit applies to unknown sources only; a known source can go on posting when the list is
    // full.
    if (*index < 0 && m_sources.size() >= kMaxFeedSources)
        return PostResult::TooManySources;
    return PostResult::Accepted;
}

// Merges rather than replaces: stored items the post does not name stay. All tests come before the
// first change, so a refused post leaves the store as it was.
FeedStore::PostResult FeedStore::apply(const QByteArray &body)
{
    const auto post = Post::decode(body);
    if (!post)
        return PostResult::Rejected;
    qsizetype index = -1;
    const PostResult result = check(*post, &index);
    if (result != PostResult::Accepted)
        return result;

    // One time is used for all items and the activity, so everything from a post carries the same
    // receive time.
    const QDateTime now = m_clock.now();
    const bool isNew = index < 0;
    FeedSource source = isNew ? FeedSource{post->source, post->source, {}, {}, {}, {}} : m_sources[index];
    // Noted before the merge, because applyActivity() always leaves a list behind.
    const bool hadNoActivityList = !source.activity;

    QString title = source.title;
    if (post->title) {
        // A blank title keeps the old one.
        if (auto cleaned = cleanFeedText(*post->title))
            title = *cleaned;
    }
    std::optional<FeedGroup> group;
    // Unlike the title, the group is not remembered: a post without a usable group takes the
    // source out of its group.
    if (post->group)
        group = feedGroupFromPost(*post->group, m_icons);
    bool widgetsChanged = isNew || title != source.title || group != source.group;
    source.title = title;
    source.group = group;

    for (const auto &posted : post->items) {
        auto item = feedItemFromPost(posted, now, m_icons);
        if (!item)
            continue;
        const qsizetype existing = source.indexOfItem(item->id);
        if (existing >= 0) {
            const FeedItem &old = source.items[existing];
            // A new value or new lines alone do not count as a widget change; only kind, label and
            // icon do.
            if (!widgetsChanged)
                widgetsChanged = old.kind != item->kind || old.label != item->label || old.icon != item->icon;
            source.items[existing] = std::move(*item);
        } else if (source.items.size() < kMaxFeedItems) {
            source.items.append(std::move(*item));
            widgetsChanged = true;
        }
    }
    // Has to follow the merge, so that items added by this post can be put in order too.
    if (reorderItems(source, *post))
        widgetsChanged = true;
    if (post->activity) {
        // Only the first activity matters here, since hasSessions() asks whether a list exists,
        // not what is in it.
        if (hadNoActivityList)
            widgetsChanged = true;
        applyActivity(source, *post->activity, now);
    }

    QList<FeedSource> sources = m_sources;
    if (isNew)
        sources.append(source);
    else
        sources[index] = source;
    // The store is updated before the signals below, so their receivers can query the new state.
    setSources(std::move(sources));
    scheduleSave();
    if (widgetsChanged)
        notifyWidgetsChange();
    notifyFeed(source);
    return PostResult::Accepted;
}

void FeedStore::apply(const QList<Correction> &corrections, const QString &sourceId)
{
    if (corrections.isEmpty())
        return;
    const qsizetype index = indexOfSource(sourceId);
    if (index < 0)
        return;
    const QDateTime now = m_clock.now();
    FeedSource source = m_sources[index];
    for (const Correction &correction : corrections) {
        // An unknown state skips this correction, and the others still apply.
        if (!isFeedActivityState(correction.state))
            continue;
        // Without a report time a correction is never dropped as out of order. Its ttl is limited
        // as well: the default 0 becomes 1.
        applyActivity(source, Post::Activity{correction.id, correction.state, correction.label, correction.ttl, std::nullopt},
                      now);
    }
    QList<FeedSource> sources = m_sources;
    sources[index] = source;
    setSources(std::move(sources));
    scheduleSave();
    notifyFeed(source);
}

// When several sources share a group id, the first one in the list decides the group's title and
// icon.
QList<FeedGroup> FeedStore::groups() const
{
    QList<FeedGroup> result;
    QSet<QString> seen;
    for (const FeedSource &source : m_sources) {
        if (source.group && !seen.contains(source.group->id)) {
            seen.insert(source.group->id);
            result.append(*source.group);
        }
    }
    return result;
}

QList<FeedSource> FeedStore::sources(const QString &groupId) const
{
    QList<FeedSource> result;
    for (const FeedSource &source : m_sources) {
        if (source.inGroup(groupId))
            result.append(source);
    }
    return result;
}

// Joins the items of a group's sources, keeping the first item seen for each id. The source with
// the most items leads, so its version and order win.
QList<FeedItem> FeedStore::items(const QString &groupId) const
{
    QList<FeedSource> members = sources(groupId);
    if (members.isEmpty())
        return {};
    qsizetype lead = 0;
    for (qsizetype i = 1; i < members.size(); ++i) {
        // On a tie the earlier source leads. With 2, 5 and 5 items the second is moved to the
        // front, giving the order second, first, third.
        if (members[i].items.size() > members[lead].items.size())
            lead = i;
    }
    members.move(lead, 0);
    QList<FeedItem> result;
    QSet<QString> seen;
    for (const FeedSource &source : members) {
        for (const FeedItem &item : source.items) {
            if (!seen.contains(item.id)) {
                seen.insert(item.id);
                result.append(item);
            }
        }
    }
    return result;
}

bool FeedStore::hasItems(const QString &groupId) const
{
    return std::any_of(m_sources.cbegin(), m_sources.cend(),
                       [&](const FeedSource &source) { return source.inGroup(groupId) && !source.items.isEmpty(); });
}

// An activity list counts even when it is empty or its entries have expired, so the sessions
// widget does not vanish between sessions.
bool FeedStore::hasSessions(const QString &groupId) const
{
    return std::any_of(m_sources.cbegin(), m_sources.cend(),
                       [&](const FeedSource &source) { return source.inGroup(groupId) && source.activity.has_value(); });
}

// Gives distantPast() for a group that no source belongs to.
QDateTime FeedStore::lastUpdate(const QString &groupId) const
{
    QDateTime latest = distantPast();
    for (const FeedSource &source : m_sources) {
        if (source.inGroup(groupId))
            latest = std::max(latest, source.lastUpdate());
    }
    return latest;
}

namespace {

// Source "ci" and item "main" give "feed:ci:main". Ids accepted from posts contain no colon, so
// the parts stay distinct.
QString itemKey(const FeedSource &source, const FeedItem &item)
{
    return QStringLiteral("feed:") + source.id + u':' + item.id;
}

// Counts sources, not items: one source with three comparable items gives 1 and no key, while two
// sources with one each give 2.
bool hasCompareKey(const QList<FeedSource> &sources)
{
    int count = 0;
    for (const FeedSource &source : sources) {
        if (std::any_of(source.items.cbegin(), source.items.cend(), [](const FeedItem &item) { return item.compare == true; }))
            ++count;
    }
    return count >= 2;
}

} // namespace

QStringList FeedStore::widgetIDs() const
{
    QStringList keys;
    for (const FeedSource &source : m_sources) {
        for (const FeedItem &item : source.items)
            keys.append(itemKey(source, item));
    }
    if (hasCompareKey(m_sources))
        keys.append(QStringLiteral("feed-compare"));
    for (const FeedGroup &group : groups()) {
        if (hasItems(group.id))
            keys.append(QStringLiteral("group:") + group.id);
        if (hasSessions(group.id))
            keys.append(QStringLiteral("sessions:") + group.id);
    }
    return keys;
}

// Lists the keys for one group, without the "group:" key itself.
QStringList FeedStore::widgetIDs(const QString &groupId) const
{
    QStringList keys;
    bool any = false;
    for (const FeedSource &source : m_sources) {
        if (!source.inGroup(groupId))
            continue;
        any = true;
        for (const FeedItem &item : source.items)
            keys.append(itemKey(source, item));
    }
    // The comparison is judged over all sources, so the key can appear although this group has
    // only one comparable source, or none.
    if (any && hasCompareKey(m_sources))
        keys.append(QStringLiteral("feed-compare"));
    if (hasSessions(groupId))
        keys.append(QStringLiteral("sessions:") + groupId);
    return keys;
}

QList<FeedInfo> FeedStore::infos() const
{
    // Read once, so that all infos are worked out for the same moment.
    const QDateTime now = m_clock.now();
    QList<FeedInfo> result;
    result.reserve(m_sources.size());
    for (const FeedSource &source : m_sources)
        result.append(FeedInfo::fromSource(source, now));
    return result;
}

std::optional<FeedInfo> FeedStore::info(const QString &sourceId) const
{
    const qsizetype index = indexOfSource(sourceId);
    if (index < 0)
        return std::nullopt;
    return FeedInfo::fromSource(m_sources[index], m_clock.now());
}

qsizetype FeedStore::indexOfSource(const QString &sourceId) const
{
    for (qsizetype i = 0; i < m_sources.size(); ++i) {
        if (m_sources[i].id == sourceId)
            return i;
    }
    return -1;
}

void FeedStore::rename(const QString &sourceId, const QString &name)
{
    const qsizetype index = indexOfSource(sourceId);
    if (index < 0)
        return;
    // A blank name cleans to nothing and so removes the custom name.
    std::optional<QString> customName = cleanFeedText(name);
    // A name equal to the posted title is not stored as custom. With title "Build", renaming to "
    // Build " clears the custom name, and later titles from posts are not covered by a fixed copy.
    if (customName == m_sources[index].title)
        customName.reset();
    if (customName == m_sources[index].customName)
        return;
    QList<FeedSource> sources = m_sources;
    sources[index].customName = std::move(customName);
    setSources(std::move(sources));
    save();
    notifyWidgetsChange();
}

// Saves and reports a widget change even if no source had the id. Nothing bars the id afterwards,
// so a later post can create the source again.
void FeedStore::remove(const QString &sourceId)
{
    QList<FeedSource> sources = m_sources;
    sources.removeIf([&](const FeedSource &source) { return source.id == sourceId; });
    setSources(std::move(sources));
    save();
    notifyWidgetsChange();
}

} // namespace brimtile
