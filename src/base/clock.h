#pragma once

#include <chrono>
#include <functional>

#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>

class QObject;

namespace brimtile {

// Wall-clock dates, a monotonic clock and one-shot waits on the monotonic
// clock. Everything that expires, paces or waits takes a Clock so that tests
// can run it on a FakeClock instead of sleeping.
class Clock {
public:
    virtual ~Clock() = default;

    // The current wall-clock date, in UTC.
    virtual QDateTime now() const = 0;

    // Milliseconds on a monotonic clock with an arbitrary origin.
    virtual qint64 monotonicMs() const = 0;

    // Runs fn once, delay after now on the monotonic clock, on the main
    // thread. Nothing runs if guard is destroyed first.
    virtual void schedule(std::chrono::milliseconds delay, const QObject *guard, std::function<void()> fn) = 0;
};

// The real clocks, with Qt timers for schedule(). The app makes one and
// passes it to every part that needs the time.
class SystemClock final : public Clock {
public:
    SystemClock();

    QDateTime now() const override;
    qint64 monotonicMs() const override;
    void schedule(std::chrono::milliseconds delay, const QObject *guard, std::function<void()> fn) override;

private:
    QElapsedTimer m_timer;
};

} // namespace brimtile
