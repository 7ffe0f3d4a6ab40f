/*
 * Projects a stored feed source onto the form decks get, then encodes it. fromSource() measures
 * every age against the single now it is given, so the ages within one info agree with each other.
 * toJson() works on the finished values and needs no clock.
 */
#include "feeds/feedinfo.h"

#include <algorithm>
#include <cmath>

#include "feeds/feedsource.h"
#include "base/tokens.h"

namespace brimtile {

namespace {

// Up to this bound a double holds every whole number exactly, so the capped value converts without
// rounding.
constexpr double kMaxWholeSeconds = 9007199254740991.0; // 2^53 - 1

// Dereferences without a check, so callers must make sure that the text is set.
Json optionalString(const std::optional<QString> &text)
{
    return text->toStdString();
}

} // namespace

qint64 wholeSecondsSince(const QDateTime &from, const QDateTime &now)
{
    if (!from.isValid() || !now.isValid())
        return 0;
    const double seconds = std::trunc(secondsBetween(from, now));
    // The negated form would also send a NaN to 0. By here 59.9 s has become 59, while 0.9 s has
    // become 0 and, like -5 s, returns 0.
    if (!(seconds >= 1))
        return 0;
    // The cap has to come before the cast, because converting an out-of-range double to an integer
    // is undefined.
    return static_cast<qint64>(std::min(seconds, kMaxWholeSeconds));
}

QString feedActivityKey(const QString &sourceId, const QString &activityId)
{
    // Hashing the source id as well separates equal activity ids of different sources. Eight hex
    // digits are 32 bits, so a collision is unlikely but possible.
    return sha256Hex(sourceId + u'|' + activityId).left(8);
}

FeedInfo FeedInfo::fromSource(const FeedSource &source, const QDateTime &now)
{
    FeedInfo info;
    info.id = source.id;
    info.name = source.displayName();
    if (source.group)
        info.group = source.group->id;
    info.items.reserve(source.items.size());
    for (const FeedItem &item : source.items) {
        // The cast copies only the shared fields; receivedAt stays behind and survives just as an
        // age.
        info.items.append(Item{static_cast<const FeedItemFields &>(item), wholeSecondsSince(item.receivedAt, now)});
    }
    if (source.activity) {
        QList<Activity> live;
        for (const FeedActivity &entry : *source.activity) {
            // An ended activity is dropped even while its ttl is still running.
            if (entry.state == u"ended" || !entry.isLive(now))
                continue;
            // Without a recorded since, the time of the report stands in, and since then equals
            // age.
            live.append(Activity{entry.state, entry.label, entry.ttl, wholeSecondsSince(entry.receivedAt, now),
                                 feedActivityKey(source.id, entry.id),
                                 wholeSecondsSince(entry.since.value_or(entry.receivedAt), now)});
        }
        // A source whose activities have all lapsed thus looks the same to decks as one that never
        // reported any.
        if (!live.isEmpty())
            info.activity = std::move(live);
    }
    return info;
}

Json FeedInfo::toJson() const
{
    Json json = Json::object();
    json["id"] = id.toStdString();
    json["name"] = name.toStdString();
    if (group)
        json["group"] = optionalString(group);
    Json itemArray = Json::array();
    for (const Item &item : items) {
        Json i = Json::object();
        i["id"] = item.id.toStdString();
        i["kind"] = item.kind.toStdString();
        i["label"] = item.label.toStdString();
        if (item.short_)
            i["short"] = optionalString(item.short_);
        if (item.icon)
            i["icon"] = optionalString(item.icon);
        // JSON has no NaN or infinity, so a non-finite value is left out, as is until below. The
        // ttl is not optional and becomes 0 instead.
        if (item.value && std::isfinite(*item.value))
            i["value"] = *item.value;
        if (item.until && std::isfinite(*item.until))
            i["until"] = *item.until;
        if (item.lines)
            i["lines"] = jsonArray(*item.lines);
        if (item.compare)
            i["compare"] = *item.compare;
        i["age"] = item.age;
        itemArray.push_back(std::move(i));
    }
    json["items"] = std::move(itemArray);
    if (activity) {
        Json activityArray = Json::array();
        for (const Activity &entry : *activity) {
            Json a = Json::object();
            a["state"] = entry.state.toStdString();
            if (entry.label)
                a["label"] = optionalString(entry.label);
            a["ttl"] = std::isfinite(entry.ttl) ? entry.ttl : 0.0;
            a["age"] = entry.age;
            if (entry.key)
                a["key"] = optionalString(entry.key);
            if (entry.since)
                a["since"] = *entry.since;
            activityArray.push_back(std::move(a));
        }
        json["activity"] = std::move(activityArray);
    }
    return json;
}

} // namespace brimtile
