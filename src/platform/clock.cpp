/*
 * Provides one process-wide clock: UTC wall time, elapsed milliseconds counted from the first
 * systemClock() call, and one-shot timers that run on the calling thread's event loop.
 */
#include "platform/clock.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace brimtile {

namespace {

class SystemClock final : public Clock {
public:
    SystemClock() { m_timer.start(); }

    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }

    qint64 monotonicMs() const override { return m_timer.elapsed(); }

    void schedule(std::chrono::milliseconds delay, const QObject *guard, std::function<void()> fn) override
    {
        QPointer<const QObject> weak(guard);
        // Tells "no guard given" from "guard destroyed meanwhile", since weak is null in both
        // cases; only the second drops fn.
        const bool guarded = guard != nullptr;
        QTimer::singleShot(delay, Qt::PreciseTimer, [weak, guarded, fn = std::move(fn)] {
            if (guarded && weak.isNull())
                return;
            fn();
        });
    }

private:
    QElapsedTimer m_timer;
};

} // namespace

Clock &systemClock()
{
    static SystemClock clock;
    return clock;
}

} // namespace brimtile
