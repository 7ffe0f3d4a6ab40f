#pragma once

#include <chrono>
#include <functional>

#include <QtGlobal>

class QObject;

namespace brimtile {

class Clock;

// Drops a window some time after it was hidden: hidden() starts the wait
// (again), shown() ends it, and drop runs once the window has stayed hidden
// for the whole delay. Without a clock nothing is ever dropped.
class DropWhenHidden {
public:
    // clock (not owned) and guard must outlive the waits; drop runs on the
    // main thread, never after guard is gone.
    DropWhenHidden(Clock *clock, std::chrono::milliseconds delay, const QObject *guard, std::function<void()> drop);

    void hidden();
    void shown() { ++m_changes; }

private:
    Clock *m_clock;
    std::chrono::milliseconds m_delay;
    const QObject *m_guard;
    std::function<void()> m_drop;
    // Counts shows and hides, so that a wait begun before the last one does
    // nothing.
    quint64 m_changes = 0;
};

} // namespace brimtile
