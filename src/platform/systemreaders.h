#pragma once

#include <array>
#include <memory>
#include <optional>

#include <QMap>
#include <QString>

namespace brimtile {

// Cumulative CPU time since boot, in clock ticks: user, nice, system, idle,
// iowait, irq, softirq, steal. Guest time is already part of user and nice.
struct CpuTicks {
    enum Field { User, Nice, System, Idle, IoWait, Irq, SoftIrq, Steal, FieldCount };
    std::array<quint64, FieldCount> ticks{};

    bool operator==(const CpuTicks &) const = default;
};

// Memory in bytes, split the way the deck's memory legend shows it: memory
// held by programs (anonymous and shared pages), memory the kernel keeps for
// itself (unreclaimable slab, kernel stacks, page tables, per-CPU areas) and
// compressed memory (zswap and zram pools).
struct MemoryCounters {
    quint64 total = 0;
    quint64 apps = 0;
    quint64 wired = 0;
    quint64 compressed = 0;
};

// Capacity of the volume that holds a folder, in bytes.
struct DiskCapacity {
    quint64 total = 0;
    quint64 available = 0; // what an unprivileged user can still write
};

// Cumulative byte counters of one network interface.
struct InterfaceCounters {
    quint64 received = 0;
    quint64 sent = 0;

    bool operator==(const InterfaceCounters &) const = default;
};

struct BatteryReading {
    int level = 0; // percent, 0...100
    bool charging = false;
    bool plugged = false;
    std::optional<int> minutesLeft; // to full while charging, to empty on battery

    bool operator==(const BatteryReading &) const = default;
};

// The operating system's counters that the system monitor reads. Each read
// gives nothing when its source cannot be read.
class SystemReaders {
public:
    virtual ~SystemReaders() = default;

    virtual std::optional<CpuTicks> cpuTicks() const = 0;
    virtual std::optional<MemoryCounters> memory() const = 0;
    virtual std::optional<DiskCapacity> disk() const = 0;
    // Interfaces that are up, not loopback and backed by a device; nothing
    // when the interface list cannot be read or is empty.
    virtual std::optional<QMap<QString, InterfaceCounters>> interfaceCounters() const = 0;
    // The first internal battery.
    virtual std::optional<BatteryReading> battery() const = 0;
    // The highest busy percentage any graphics device reports, 0...100.
    virtual std::optional<int> gpuBusyPercent() const = 0;
};

// The readers of this system, reading /proc and /sys under root (normally
// "/"); the disk is the volume that holds root.
std::unique_ptr<SystemReaders> makeSystemReaders(const QString &root = QStringLiteral("/"));

} // namespace brimtile
