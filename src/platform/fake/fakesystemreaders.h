/*
 * Hands back stored readings unchanged, an empty optional meaning there is no reading. Only the
 * battery and GPU queries are counted; the other four leave no trace of being asked.
 */
#pragma once

#include "platform/systemreaders.h"

namespace brimtile {

// Readers whose answers a test sets directly.
class FakeSystemReaders final : public SystemReaders {
public:
    std::optional<CpuTicks> ticks;
    std::optional<MemoryCounters> memoryCounters;
    std::optional<DiskCapacity> diskCapacity;
    std::optional<QMap<QString, InterfaceCounters>> interfaces;
    std::optional<BatteryReading> batteryReading;
    std::optional<int> gpuBusy;
    // Mutable so that the const readers can raise them.
    mutable int batteryReads = 0;
    mutable int gpuReads = 0;

    std::optional<CpuTicks> cpuTicks() const override { return ticks; }
    std::optional<MemoryCounters> memory() const override { return memoryCounters; }
    std::optional<DiskCapacity> disk() const override { return diskCapacity; }
    std::optional<QMap<QString, InterfaceCounters>> interfaceCounters() const override { return interfaces; }
    std::optional<BatteryReading> battery() const override
    {
        // Counted whatever the answer is, so a query that returns nothing counts too.
        ++batteryReads;
        return batteryReading;
    }
    std::optional<int> gpuBusyPercent() const override
    {
        ++gpuReads;
        return gpuBusy;
    }
};

} // namespace brimtile
