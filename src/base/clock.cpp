#include "base/clock.h"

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
        if (!guard) {
            QTimer::singleShot(delay, Qt::PreciseTimer, std::move(fn));
            return;
        }
        // The timer is the guard's child, so it goes away with the guard
        // instead of staying registered for its whole delay: a busy server
        // schedules one per connection.
        auto *timer = new QTimer(const_cast<QObject *>(guard));
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, fn = std::move(fn)] {
            timer->deleteLater();
            fn();
        });
        timer->start(delay);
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
