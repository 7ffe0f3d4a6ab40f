/*
 * Provides the time arithmetic of feed sources and the conversion to and from their stored JSON. A
 * source is written through the overloads for its group, items and activities, and
 * feedSourceFromStoredJson() mirrors that nesting. Each decoder gathers the errors of its plain
 * members in a JsonReader and checks them once at the end. A failure in a nested part makes the
 * whole source fail.
 */
#include "feeds/feedsource.h"

#include <algorithm>

namespace brimtile {

QDateTime distantPast()
{
    // A real date and not a null one, because msecsTo() gives 0 for an invalid date, which would
    // make "never" look like "just now".
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

double secondsBetween(const QDateTime &from, const QDateTime &to)
{
    // Signed, with millisecond resolution: 1500 ms gives 1.5, and the result is negative when `to`
    // is the earlier date.
    return static_cast<double>(from.msecsTo(to)) / 1000.0;
}

bool FeedActivity::isLive(const QDateTime &now) const
{
    // A ttl of 30 is live at an age of 29.999 s and over at 30 s. If receivedAt lies after now,
    // the age is negative and even a ttl of 0 is live.
    return ttl > secondsBetween(receivedAt, now);
}

QDateTime FeedSource::lastUpdate() const
{
    QDateTime latest = distantPast();
    for (const FeedItem &item : items)
        latest = std::max(latest, item.receivedAt);
    // Activity reports count like items, so a source that posts nothing else still shows a recent
    // update.
    if (activity) {
        for (const FeedActivity &entry : *activity)
            latest = std::max(latest, entry.receivedAt);
    }
    return latest;
}

// The result is a position in items, so it holds only until the list is next changed.
qsizetype FeedSource::indexOfItem(const QString &itemId) const
{
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i].id == itemId)
            return i;
    }
    return -1;
}

Json toStoredJson(const FeedGroup &group)
{
    Json json = Json::object();
    json["id"] = group.id.toStdString();
    json["title"] = group.title.toStdString();
    if (group.icon)
        json["icon"] = group.icon->toStdString();
    return json;
}

Json toStoredJson(const FeedItem &item)
{
    Json json = Json::object();
    json["id"] = item.id.toStdString();
    json["kind"] = item.kind.toStdString();
    json["label"] = item.label.toStdString();
    if (item.short_)
        json["short"] = item.short_->toStdString();
    if (item.icon)
        json["icon"] = item.icon->toStdString();
    if (item.value)
        json["value"] = *item.value;
    if (item.until)
        json["until"] = *item.until;
    if (item.lines)
        json["lines"] = jsonArray(*item.lines);
    if (item.compare)
        json["compare"] = *item.compare;
    // Stored as a point in time and not as an age, so that the age keeps growing while the data is
    // at rest.
    json["receivedAt"] = toReferenceSeconds(item.receivedAt);
    return json;
}

Json toStoredJson(const FeedActivity &activity)
{
    Json json = Json::object();
    json["id"] = activity.id.toStdString();
    json["state"] = activity.state.toStdString();
    json["ttl"] = activity.ttl;
    if (activity.label)
        json["label"] = activity.label->toStdString();
    if (activity.at)
        json["at"] = *activity.at;
    json["receivedAt"] = toReferenceSeconds(activity.receivedAt);
    // Left out when unknown; FeedInfo::fromSource() then falls back to receivedAt.
    if (activity.since)
        json["since"] = toReferenceSeconds(*activity.since);
    return json;
}

Json toStoredJson(const FeedSource &source)
{
    Json json = Json::object();
    json["id"] = source.id.toStdString();
    json["title"] = source.title.toStdString();
    // Kept apart from the title, because displayName() chooses between the two when it is called.
    if (source.customName)
        json["customName"] = source.customName->toStdString();
    if (source.group)
        json["group"] = toStoredJson(*source.group);
    Json items = Json::array();
    for (const FeedItem &item : source.items)
        items.push_back(toStoredJson(item));
    json["items"] = std::move(items);
    // An empty list is written as an empty array, which keeps it distinct from a source that has
    // had no activity report.
    if (source.activity) {
        Json activity = Json::array();
        for (const FeedActivity &entry : *source.activity)
            activity.push_back(toStoredJson(entry));
        json["activity"] = std::move(activity);
    }
    return json;
}

std::optional<FeedGroup> feedGroupFromStoredJson(const Json &json)
{
    // A value of any other JSON type gives nothing before a reader is set up for it.
    if (!json.is_object())
        return std::nullopt;
    JsonReader reader(json, "group");
    FeedGroup group;
    group.id = reader.required<QString>("id");
    group.title = reader.required<QString>("title");
    group.icon = reader.optional<QString>("icon");
    if (!reader.ok())
        return std::nullopt;
    return group;
}

// Leaves checking reader.ok() to the caller, which can read further members with the same reader
// first, as feedItemFromStoredJson() does with receivedAt. Until that check the returned fields
// may be incomplete.
FeedItemFields readFeedItemFields(JsonReader &reader)
{
    FeedItemFields item;
    item.id = reader.required<QString>("id");
    item.kind = reader.required<QString>("kind");
    item.label = reader.required<QString>("label");
    item.short_ = reader.optional<QString>("short");
    item.icon = reader.optional<QString>("icon");
    item.value = reader.optional<double>("value");
    item.until = reader.optional<double>("until");
    item.lines = reader.optional<QStringList>("lines");
    item.compare = reader.optional<bool>("compare");
    return item;
}

std::optional<FeedItem> feedItemFromStoredJson(const Json &json)
{
    if (!json.is_object())
        return std::nullopt;
    JsonReader reader(json, "item");
    // The shared fields fill the base part; receivedAt starts out null and is read next through
    // the same reader.
    FeedItem item{readFeedItemFields(reader), {}};
    item.receivedAt = reader.required<QDateTime>("receivedAt");
    if (!reader.ok())
        return std::nullopt;
    return item;
}

std::optional<FeedActivity> feedActivityFromStoredJson(const Json &json)
{
    if (!json.is_object())
        return std::nullopt;
    JsonReader reader(json, "activity");
    FeedActivity activity;
    activity.id = reader.required<QString>("id");
    activity.state = reader.required<QString>("state");
    activity.ttl = reader.required<double>("ttl");
    activity.label = reader.optional<QString>("label");
    activity.at = reader.optional<double>("at");
    // Required because isLive() depends on it: a null date would count as age 0 and keep any entry
    // with a positive ttl live.
    activity.receivedAt = reader.required<QDateTime>("receivedAt");
    activity.since = reader.optional<QDateTime>("since");
    if (!reader.ok())
        return std::nullopt;
    return activity;
}

std::optional<FeedSource> feedSourceFromStoredJson(const Json &json)
{
    if (!json.is_object())
        return std::nullopt;
    JsonReader reader(json, "source");
    FeedSource source;
    source.id = reader.required<QString>("id");
    source.title = reader.required<QString>("title");
    source.customName = reader.optional<QString>("customName");
    // A source may have no group, but one that is present and malformed fails the source instead
    // of being treated as absent.
    if (const Json *group = reader.member("group")) {
        source.group = feedGroupFromStoredJson(*group);
        if (!source.group)
            reader.fail("group", "is not a group");
    }
    const Json *items = reader.member("items");
    // The array has to be there even for a source without items; an empty one is accepted.
    if (!items || !items->is_array()) {
        reader.fail("items", "is missing or not an array");
    } else {
        for (const Json &element : *items) {
            auto item = feedItemFromStoredJson(element);
            // One bad item rejects the source instead of being skipped, so callers do not get a
            // source with items silently missing.
            if (!item)
                return std::nullopt;
            source.items.append(std::move(*item));
        }
    }
    if (const Json *activity = reader.member("activity")) {
        if (!activity->is_array())
            return std::nullopt;
        QList<FeedActivity> list;
        for (const Json &element : *activity) {
            auto entry = feedActivityFromStoredJson(element);
            if (!entry)
                return std::nullopt;
            list.append(std::move(*entry));
        }
        // Assigned even when the list is empty, so a stored empty array comes back as an empty
        // list and not as absent.
        source.activity = std::move(list);
    }
    // Catches what the early returns do not: failures in the id, the names, the group or the items
    // member, which were only recorded so far.
    if (!reader.ok())
        return std::nullopt;
    return source;
}

} // namespace brimtile
