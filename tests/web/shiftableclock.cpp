/*
 * Keeps scheduled calls in an unsorted list and runs them in order of due time, then of
 * scheduling. One single-shot timer waits for the earliest; it is set again whenever a call is
 * added or the due ones have run. The offset is added to both wall and monotonic time, so a shift
 * moves them together.
 */
#include "shiftableclock.h"

#include <algorithm>

namespace brimtile {

ShiftableClock::ShiftableClock(QObject *parent)
    : QObject(parent)
{
    m_elapsed.start();
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ShiftableClock::runDue);
}

QDateTime ShiftableClock::now() const
{
    return QDateTime::currentDateTimeUtc().addMSecs(m_offsetMs);
}

qint64 ShiftableClock::monotonicMs() const
{
    return m_elapsed.elapsed() + m_offsetMs;
}

void ShiftableClock::schedule(std::chrono::milliseconds delay, const QObject *guard, std::function<void()> fn)
{
    m_pending.push_back({monotonicMs() + delay.count(), m_sequence++, QPointer<const QObject>(guard), guard != nullptr,
                         std::move(fn)});
    rearm();
}

void ShiftableClock::shift(std::chrono::milliseconds by)
{
    m_offsetMs += by.count();
    runDue();
}

void ShiftableClock::runDue()
{
    for (;;) {
        const qint64 now = monotonicMs();
        auto due = m_pending.end();
        for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
            if (it->dueMs <= now && (due == m_pending.end() || std::tie(it->dueMs, it->sequence) < std::tie(due->dueMs, due->sequence)))
                due = it;
        }
        if (due == m_pending.end())
            break;
        Pending task = std::move(*due);
        // Taken out before it is called, since the call may schedule more and so invalidate the
        // iterator.
        m_pending.erase(due);
        // Tells a guard that has since been destroyed, which drops the call, from a call scheduled
        // without one.
        if (task.guarded && !task.guard)
            continue;
        task.fn();
    }
    rearm();
}

void ShiftableClock::rearm()
{
    if (m_pending.empty()) {
        m_timer.stop();
        return;
    }
    const auto first = std::min_element(m_pending.begin(), m_pending.end(),
                                         [](const Pending &a, const Pending &b) { return a.dueMs < b.dueMs; });
    m_timer.start(static_cast<int>(std::max<qint64>(0, first->dueMs - monotonicMs())));
}

} // namespace brimtile
