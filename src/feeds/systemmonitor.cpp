/*
 * Turns raw system counters into one reading. CPU load and network rates are differences against a
 * baseline that each successful call replaces, so their first call gives nothing, and an extra
 * call between two readings shortens the span the next one covers. The other values are taken
 * fresh and keep no state. A source that gives nothing leaves its part of the reading absent.
 */
#include "feeds/systemmonitor.h"

#include <cmath>
#include <limits>

#include "base/clock.h"

namespace brimtile {

namespace {

constexpr quint64 kMaxU64 = std::numeric_limits<quint64>::max();

// A 64-bit counter that went down (a re-created interface, a dip of the
// iowait counter) adds nothing; the caller's baseline moves on.
quint64 advance(quint64 before, quint64 after)
{
    return after >= before ? after - before : 0;
}

quint64 saturatingAdd(quint64 a, quint64 b)
{
    // Compares against the room left, because a + b itself would wrap before it could be tested.
    return a > kMaxU64 - b ? kMaxU64 : a + b;
}

// Bytes per second, truncated, clamped before the conversion.
quint64 ratePerSecond(quint64 bytes, double seconds)
{
    const double rate = static_cast<double>(bytes) / seconds;
    // Written as a negation so that NaN, which fails every comparison, also ends up as 0.
    if (!(rate >= 0))
        return 0;
    // Converting a double of 2^64 or more to quint64 is undefined, so the bound is tested first.
    // It is spelled as a double because kMaxU64 has no exact double value.
    if (rate >= 18446744073709551616.0) // 2^64
        return kMaxU64;
    return static_cast<quint64>(rate);
}

} // namespace

SystemMonitor::SystemMonitor(const SystemReaders &readers, const Clock &clock)
    : m_readers(readers)
    , m_clock(clock)
{
}

Stats SystemMonitor::read()
{
    Stats stats;
    if (const auto usage = cpu())
        stats.cpu = Stats::CPU{*usage};
    stats.memory = memory();
    stats.disk = disk();
    stats.network = network();
    stats.battery = battery();
    stats.gpu = gpu();
    return stats;
}

std::optional<double> SystemMonitor::cpu()
{
    const auto ticks = m_readers.cpuTicks();
    if (!ticks)
        return std::nullopt;
    // The baseline moves on before any check below can give up. When the reader gives no ticks,
    // the return above keeps the old baseline, and the next load covers the longer span.
    const auto last = std::exchange(m_lastTicks, ticks);
    if (!last)
        return std::nullopt;
    quint64 total = 0;
    for (int i = 0; i < CpuTicks::FieldCount; ++i)
        total = saturatingAdd(total, advance(last->ticks[i], ticks->ticks[i]));
    // No counter moved between the two readings, so there is no load to compute and the division
    // below would be by zero.
    if (total == 0)
        return std::nullopt;
    // Waiting for I/O counts as idle. With 400 ticks in total, 250 idle and 50 in iowait, busy is
    // 100 and the usage 25.0.
    const quint64 idle = saturatingAdd(advance(last->ticks[CpuTicks::Idle], ticks->ticks[CpuTicks::Idle]),
                                       advance(last->ticks[CpuTicks::IoWait], ticks->ticks[CpuTicks::IoWait]));
    const quint64 busy = total > idle ? total - idle : 0;
    // Scaling by 1000 and dividing by 10 after rounding keeps one decimal: 1 busy tick of 3 gives
    // 333.3, then 333, then 33.3.
    const double usage = std::round(static_cast<double>(busy) / static_cast<double>(total) * 1000.0) / 10.0;
    if (!std::isfinite(usage))
        return std::nullopt;
    return std::clamp(usage, 0.0, 100.0);
}

std::optional<Stats::Memory> SystemMonitor::memory() const
{
    const auto counters = m_readers.memory();
    if (!counters)
        return std::nullopt;
    Stats::Memory memory;
    memory.total = counters->total;
    memory.apps = counters->apps;
    memory.wired = counters->wired;
    memory.compressed = counters->compressed;
    memory.used = saturatingAdd(saturatingAdd(counters->apps, counters->wired), counters->compressed);
    return memory;
}

std::optional<Stats::Disk> SystemMonitor::disk() const
{
    const auto capacity = m_readers.disk();
    if (!capacity || capacity->total < 1)
        return std::nullopt;
    // Used is total minus available, and 0 if available exceeds total.
    return Stats::Disk{capacity->total, advance(capacity->available, capacity->total)};
}

std::optional<QMap<QString, InterfaceCounters>> SystemMonitor::interfaceCounters() const
{
    return m_readers.interfaceCounters();
}

std::optional<Stats::Network> SystemMonitor::network()
{
    auto counters = m_readers.interfaceCounters();
    if (!counters)
        return std::nullopt;
    const qint64 nowMs = m_clock.monotonicMs();
    const auto last = std::exchange(m_lastNetwork, NetworkSnapshot{std::move(*counters), nowMs});
    if (!last)
        return std::nullopt;
    // Two readings within the same millisecond have no time span to divide by; the newer snapshot
    // is already the baseline.
    const qint64 elapsedMs = nowMs - last->atMs;
    if (elapsedMs <= 0)
        return std::nullopt;
    quint64 down = 0;
    quint64 up = 0;
    for (auto it = m_lastNetwork->counters.cbegin(); it != m_lastNetwork->counters.cend(); ++it) {
        // An interface missing from the previous snapshot is skipped, since its whole running
        // count would otherwise show as traffic of this one interval. It counts from the next
        // reading on.
        const auto before = last->counters.constFind(it.key());
        if (before == last->counters.cend())
            continue;
        down = saturatingAdd(down, advance(before->received, it->received));
        up = saturatingAdd(up, advance(before->sent, it->sent));
    }
    const double seconds = static_cast<double>(elapsedMs) / 1000.0;
    // 3000 bytes over 2000 ms give 1500 per second.
    return Stats::Network{ratePerSecond(down, seconds), ratePerSecond(up, seconds)};
}

std::optional<Stats::Battery> SystemMonitor::battery() const
{
    const auto reading = m_readers.battery();
    if (!reading)
        return std::nullopt;
    return Stats::Battery{reading->level, reading->charging, reading->plugged, reading->minutesLeft};
}

std::optional<Stats::GPU> SystemMonitor::gpu() const
{
    const auto busy = m_readers.gpuBusyPercent();
    if (!busy)
        return std::nullopt;
    Stats::GPU gpu;
    gpu.usage = static_cast<double>(*busy);
    return gpu;
}

QStringList SystemMonitor::kinds() const
{
    // The first four are listed without taking a reading, which also leaves the CPU and network
    // baselines untouched.
    QStringList kinds{QStringLiteral("cpu"), QStringLiteral("memory"), QStringLiteral("disk"), QStringLiteral("network")};
    if (battery())
        kinds.append(QStringLiteral("battery"));
    if (gpu())
        kinds.append(QStringLiteral("gpu"));
    return kinds;
}

} // namespace brimtile
