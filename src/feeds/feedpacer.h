#pragma once

#include <functional>
#include <optional>

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include "feeds/feedinfo.h"

namespace brimtile {

class Clock;

// Stands between the feed store's change callback and the event hub: at most
// one feed event per source every 0.5 s, and a source whose content did not
// change is not resent within 15 s of its last send. Both windows are
// measured on the monotonic clock.
class FeedPacer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FeedPacer)
public:
    using InfoFunction = std::function<std::optional<FeedInfo>(const QString &sourceId)>;
    using SendFunction = std::function<void(const FeedInfo &)>;

    static constexpr qint64 kMinimumGapMs = 500;
    static constexpr qint64 kUnchangedResendMs = 15000;

    // info builds the current info of a source (nothing when it is gone);
    // send delivers an info to the decks.
    FeedPacer(Clock &clock, InfoFunction info, SendFunction send, QObject *parent = nullptr);

    // A source changed in the feed store.
    void feedChanged(const QString &sourceId);
    // Builds and sends the source's info unless it is unchanged.
    void flush(const QString &sourceId);
    // Drops what the pacer remembers of sources that no longer exist.
    void forgetRemoved();

    // The comparison form: ages 0, no since, activities sorted by key, then label.
    static FeedInfo normalized(const FeedInfo &info);

    bool isWaiting(const QString &sourceId) const { return m_waiting.contains(sourceId); }
    bool remembers(const QString &sourceId) const { return m_sent.contains(sourceId); }

private:
    struct Sent {
        qint64 atMs;
        FeedInfo info;
    };

    void finishWaiting(const QString &sourceId);

    Clock &m_clock;
    InfoFunction m_info;
    SendFunction m_send;
    QHash<QString, Sent> m_sent;
    QSet<QString> m_waiting;
};

} // namespace brimtile
