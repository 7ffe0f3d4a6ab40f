#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QObject>

#include "feeds/stats.h"

namespace brimtile {

class Clock;

// Periodic sampling while at least one deck listens: a priming read at
// start, the first reading 1 s later, then one every 2 s counted from the
// end of the previous reading.
class StatsFeed final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatsFeed)
public:
    static constexpr std::chrono::milliseconds kInterval{2000};

    StatsFeed(Clock &clock, std::function<Stats()> read, QObject *parent = nullptr);

    // Receives every reading; set by the event hub.
    void setSend(std::function<void(const Stats &)> send) { m_send = std::move(send); }

    // Starts sampling; does nothing while running.
    void start();
    // Stops sampling and forgets the latest reading.
    void stop();

    bool isRunning() const { return m_running; }
    const std::optional<Stats> &latest() const { return m_latest; }
    static constexpr int intervalSeconds() { return static_cast<int>(kInterval.count() / 1000); }

private:
    void tick(quint64 generation);

    Clock &m_clock;
    std::function<Stats()> m_read;
    std::function<void(const Stats &)> m_send;
    std::optional<Stats> m_latest;
    bool m_running = false;
    quint64 m_generation = 0;
};

} // namespace brimtile
