#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "base/jsoncoding.h"
#include "feeds/feedsource.h"

namespace brimtile {

struct FeedSource;

// One feed source as decks receive it: dates become whole-second ages,
// activities that ended or ran out are left out, and each live activity gets
// a short key that stays the same while it lives.
struct FeedInfo {
    struct Item : FeedItemFields {
        qint64 age = 0;

        bool operator==(const Item &) const = default;
    };
    struct Activity {
        QString state;
        std::optional<QString> label;
        double ttl = 0;
        qint64 age = 0;
        std::optional<QString> key;
        std::optional<qint64> since;

        bool operator==(const Activity &) const = default;
    };

    QString id;
    QString name;
    std::optional<QString> group;
    QList<Item> items;
    std::optional<QList<Activity>> activity; // absent when none is live

    bool operator==(const FeedInfo &) const = default;

    static FeedInfo fromSource(const FeedSource &source, const QDateTime &now);

    Json toJson() const;
};

// Whole seconds from `from` to `now`, truncated; anything below 1 (also a
// date in the future) is 0, and a huge gap is capped instead of overflowing.
qint64 wholeSecondsSince(const QDateTime &from, const QDateTime &now);

// The first 8 hex digits of the SHA-256 of "<sourceId>|<activityId>".
QString feedActivityKey(const QString &sourceId, const QString &activityId);

} // namespace brimtile
