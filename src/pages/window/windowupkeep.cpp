/*
 * Runs a delayed drop that a later show or hide cancels by changing a counter.
 */
#include "windowupkeep.h"

#include "base/clock.h"

namespace brimtile {

DropWhenHidden::DropWhenHidden(Clock *clock, std::chrono::milliseconds delay, const QObject *guard,
                               std::function<void()> drop)
    : m_clock(clock)
    , m_delay(delay)
    , m_guard(guard)
    , m_drop(std::move(drop))
{
}

void DropWhenHidden::hidden()
{
    if (!m_clock)
        return;
    // Two hides in a row capture 1 and 2; the first wait then finds 2 and does nothing.
    m_clock->schedule(m_delay, m_guard, [this, change = ++m_changes] {
        if (change == m_changes)
            m_drop();
    });
}

} // namespace brimtile
