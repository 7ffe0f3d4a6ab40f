#pragma once

#include <optional>

#include <QMap>
#include <QString>
#include <QStringList>

#include "feeds/stats.h"
#include "platform/systemreaders.h"

namespace brimtile {

class Clock;

// Takes readings of the computer's numbers. Keeps the CPU ticks and network
// counters of the previous reading, so that CPU load and network rates are
// measured between two consecutive readings.
class SystemMonitor final {
public:
    SystemMonitor(const SystemReaders &readers, const Clock &clock);

    // cpu, memory, disk, network, battery and gpu, in that order.
    Stats read();

    std::optional<double> cpu();
    std::optional<Stats::Network> network();
    std::optional<Stats::Memory> memory() const;
    std::optional<Stats::Disk> disk() const;
    std::optional<Stats::Battery> battery() const;
    std::optional<Stats::GPU> gpu() const;
    std::optional<QMap<QString, InterfaceCounters>> interfaceCounters() const;

    // The statistics this computer can show: "cpu", "memory", "disk",
    // "network", then "battery" and "gpu" when they give a reading now.
    QStringList kinds() const;

private:
    struct NetworkSnapshot {
        QMap<QString, InterfaceCounters> counters;
        qint64 atMs = 0;
    };

    const SystemReaders &m_readers;
    const Clock &m_clock;
    std::optional<CpuTicks> m_lastTicks;
    std::optional<NetworkSnapshot> m_lastNetwork;
};

} // namespace brimtile
