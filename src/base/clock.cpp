#include "base/clock.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace brimtile {

SystemClock::SystemClock()
{
    m_timer.start();
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

qint64 SystemClock::monotonicMs() const
{
    return m_timer.elapsed();
}

void SystemClock::schedule(std::chrono::milliseconds delay, const QObject *guard, std::function<void()> fn)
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

} // namespace brimtile
