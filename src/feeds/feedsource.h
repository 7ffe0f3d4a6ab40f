#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include "base/jsoncoding.h"

namespace brimtile {

// A group of sources, as stored and as posted.
struct FeedGroup {
    QString id;
    QString title;
    std::optional<QString> icon;

    bool operator==(const FeedGroup &) const = default;
};

// What an item says, as posted, stored and sent to decks: a percentage or a
// few lines of text.
struct FeedItemFields {
    QString id;
    QString kind; // "percent" or "text"
    QString label;
    std::optional<QString> short_;
    std::optional<QString> icon;
    std::optional<double> value; // 0...100, "percent" only
    std::optional<double> until; // passed through as posted
    std::optional<QStringList> lines; // "text" only, one to four lines
    std::optional<bool> compare; // true or absent

    bool operator==(const FeedItemFields &) const = default;
};

// Reads the item members that posts and the stored file share.
FeedItemFields readFeedItemFields(JsonReader &reader);

// One item of a source, with the time it was received.
struct FeedItem : FeedItemFields {
    QDateTime receivedAt;

    bool operator==(const FeedItem &) const = default;
};

// One session activity report of a source.
struct FeedActivity {
    QString id;
    QString state; // idle, working, waiting, done or ended
    double ttl = 0; // seconds after receivedAt while the entry is live
    std::optional<QString> label;
    std::optional<double> at; // the poster's own ordering number
    QDateTime receivedAt;
    std::optional<QDateTime> since; // when the activity entered its state

    bool operator==(const FeedActivity &) const = default;

    // Live while its time to live is strictly above its age at now.
    bool isLive(const QDateTime &now) const;
};

// One posting source with its items and its activities.
struct FeedSource {
    QString id;
    QString title;
    std::optional<QString> customName;
    std::optional<FeedGroup> group;
    QList<FeedItem> items;
    // Absent until the first activity report; afterwards always a list.
    std::optional<QList<FeedActivity>> activity;

    bool operator==(const FeedSource &) const = default;

    QString displayName() const { return customName.value_or(title); }
    bool inGroup(const QString &groupId) const { return group && group->id == groupId; }

    // The latest receivedAt over the items and every activity entry, live or
    // not; distantPast() when there is none.
    QDateTime lastUpdate() const;

    // The id of the first item with that id, or -1.
    qsizetype indexOfItem(const QString &itemId) const;
};

// The date used as "never": 0001-01-01 00:00:00 UTC.
QDateTime distantPast();

// Seconds from `from` to `to`, as a double.
double secondsBetween(const QDateTime &from, const QDateTime &to);

// The stored JSON forms of feeds.json. Decoding is strict about presence and
// types, ignores unknown members, and gives nothing on any problem.
Json toStoredJson(const FeedGroup &group);
Json toStoredJson(const FeedItem &item);
Json toStoredJson(const FeedActivity &activity);
Json toStoredJson(const FeedSource &source);
std::optional<FeedGroup> feedGroupFromStoredJson(const Json &json);
std::optional<FeedItem> feedItemFromStoredJson(const Json &json);
std::optional<FeedActivity> feedActivityFromStoredJson(const Json &json);
std::optional<FeedSource> feedSourceFromStoredJson(const Json &json);

} // namespace brimtile

Q_DECLARE_METATYPE(brimtile::FeedSource)
