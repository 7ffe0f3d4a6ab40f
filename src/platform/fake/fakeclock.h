#pragma once

#include <map>
#include <vector>

#include "base/clock.h"

namespace brimtile {

// A clock that stands still until a test advances it. advance() moves both
// the wall clock and the monotonic clock and runs every scheduled function
// that falls due, in order of due time.
class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 12, 17), QTime(12, 0), Qt::UTC))
        : m_now(std::move(start))
    {
    }

    QDateTime now() const override { return m_now; }
    qint64 monotonicMs() const override { return m_monotonic; }

    void schedule(std::chrono::milliseconds delay, const QObject *guard, std::function<void()> fn) override
    {
        m_pending.push_back({m_monotonic + delay.count(), m_sequence++, QPointer<const QObject>(guard), guard != nullptr, std::move(fn)});
    }

    void advance(std::chrono::milliseconds by)
    {
        const qint64 target = m_monotonic + by.count();
        for (;;) {
            auto next = m_pending.end();
            for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
                if (it->due <= target && (next == m_pending.end() || it->due < next->due
                                          || (it->due == next->due && it->sequence < next->sequence)))
                    next = it;
            }
            if (next == m_pending.end())
                break;
            Pending task = std::move(*next);
            m_pending.erase(next);
            m_now = m_now.addMSecs(task.due - m_monotonic);
            m_monotonic = task.due;
            if (!task.guarded || !task.guard.isNull())
                task.fn();
        }
        m_now = m_now.addMSecs(target - m_monotonic);
        m_monotonic = target;
    }

    // Moves only the wall clock (a user changing the date, a suspended machine).
    void setNow(QDateTime now) { m_now = std::move(now); }

    std::size_t pendingCount() const { return m_pending.size(); }

private:
    struct Pending {
        qint64 due;
        quint64 sequence;
        QPointer<const QObject> guard;
        bool guarded;
        std::function<void()> fn;
    };

    QDateTime m_now;
    qint64 m_monotonic = 1'000'000;
    quint64 m_sequence = 0;
    std::vector<Pending> m_pending;
};

} // namespace brimtile
