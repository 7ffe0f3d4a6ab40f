/*
 * Limits and deduplicates feed events per source. feedChanged() flushes at once or parks the
 * source in m_waiting with one scheduled callback, which leads to finishWaiting() and flush(). The
 * info is built only in flush(), so changes during a wait merge into one send with the latest
 * content. m_sent, the last info and its time, drives both time windows.
 */
#include "feeds/feedpacer.h"

#include <algorithm>

#include "base/clock.h"

namespace brimtile {

FeedPacer::FeedPacer(Clock &clock, InfoFunction info, SendFunction send, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_info(std::move(info))
    , m_send(std::move(send))
{
}

void FeedPacer::feedChanged(const QString &sourceId)
{
    // The callback already scheduled will pick up this change too.
    if (m_waiting.contains(sourceId))
        return;
    const auto sent = m_sent.constFind(sourceId);
    if (sent != m_sent.constEnd()) {
        const qint64 elapsed = std::max<qint64>(0, m_clock.monotonicMs() - sent->atMs);
        if (elapsed < kMinimumGapMs) {
            m_waiting.insert(sourceId);
            // A source sent 200 ms ago waits for the remaining 300 ms.
            m_clock.schedule(std::chrono::milliseconds(kMinimumGapMs - elapsed), this,
                             [this, sourceId] { finishWaiting(sourceId); });
            return;
        }
    }
    flush(sourceId);
}

void FeedPacer::finishWaiting(const QString &sourceId)
{
    // Cleared before the flush, because feedChanged() ignores a source for as long as it is in
    // this set.
    m_waiting.remove(sourceId);
    flush(sourceId);
}

void FeedPacer::flush(const QString &sourceId)
{
    std::optional<FeedInfo> info = m_info ? m_info(sourceId) : std::nullopt;
    if (!info) {
        // With its entry gone, a source that comes back under the same id is sent at once, even if
        // its content is the same.
        m_sent.remove(sourceId);
        return;
    }
    const qint64 now = m_clock.monotonicMs();
    const auto sent = m_sent.constFind(sourceId);
    // Returning here leaves m_sent untouched, so a suppressed resend does not extend the window:
    // the same content is held back at 14999 ms and sent at 15000 ms.
    if (sent != m_sent.constEnd() && now - sent->atMs < kUnchangedResendMs
        && normalized(sent->info) == normalized(*info))
        return;
    if (m_send)
        m_send(*info);
    // Stored last, because the info is moved from here and m_send still has to read it.
    m_sent.insert(sourceId, Sent{now, std::move(*info)});
}

void FeedPacer::forgetRemoved()
{
    for (auto it = m_sent.begin(); it != m_sent.end();) {
        // A waiting source is kept, since its pending flush removes the entry itself if the source
        // is gone.
        if (!m_waiting.contains(it.key()) && !(m_info && m_info(it.key())))
            it = m_sent.erase(it);
        else
            ++it;
    }
}

FeedInfo FeedPacer::normalized(const FeedInfo &info)
{
    FeedInfo copy = info;
    // Ages and since grow with time alone; left in, they would make otherwise equal infos differ.
    for (FeedInfo::Item &item : copy.items)
        item.age = 0;
    if (copy.activity) {
        for (FeedInfo::Activity &activity : *copy.activity) {
            activity.age = 0;
            activity.since.reset();
        }
        // Sorting keeps a mere reordering of activities from counting as a change. An absent key
        // or label sorts as an empty string, and full ties keep their given order.
        std::stable_sort(copy.activity->begin(), copy.activity->end(),
                         [](const FeedInfo::Activity &a, const FeedInfo::Activity &b) {
                             const QString keyA = a.key.value_or(QString());
                             const QString keyB = b.key.value_or(QString());
                             if (keyA != keyB)
                                 return keyA < keyB;
                             return a.label.value_or(QString()) < b.label.value_or(QString());
                         });
    }
    return copy;
}

} // namespace brimtile
