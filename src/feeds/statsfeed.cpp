/*
 * Runs a chain of one-shot timers in which each tick reads, sends and schedules the next. The
 * generation number ties a chain to the start that began it, so a timer left over from before a
 * stop does nothing.
 */
#include "feeds/statsfeed.h"

#include "base/clock.h"

namespace brimtile {

StatsFeed::StatsFeed(Clock &clock, std::function<Stats()> read, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_read(std::move(read))
{
}

void StatsFeed::start()
{
    if (m_running)
        return;
    m_running = true;
    const quint64 generation = ++m_generation;
    if (m_read)
        m_read(); // primes the CPU and network baselines
    m_clock.schedule(kInterval / 2, this, [this, generation] { tick(generation); });
}

void StatsFeed::stop()
{
    m_running = false;
    ++m_generation;
    m_latest.reset();
}

void StatsFeed::tick(quint64 generation)
{
    if (!m_running || generation != m_generation)
        return;
    m_latest = m_read ? m_read() : Stats{};
    if (m_send)
        m_send(*m_latest);
    // The send callback may have stopped or restarted the feed; scheduling regardless would revive
    // it or run two chains.
    if (!m_running || generation != m_generation)
        return;
    m_clock.schedule(kInterval, this, [this, generation] { tick(generation); });
}

} // namespace brimtile
