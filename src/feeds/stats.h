#pragma once

#include <optional>

#include "base/jsoncoding.h"

namespace brimtile {

// One reading of the computer's numbers; every member is left out of the JSON
// when absent.
struct Stats {
    struct CPU {
        double usage = 0; // percent of CPU time not idle, one decimal
        bool operator==(const CPU &) const = default;
    };
    struct Memory {
        quint64 total = 0;
        quint64 used = 0; // apps + wired + compressed
        std::optional<quint64> apps;
        std::optional<quint64> wired;
        std::optional<quint64> compressed;
        bool operator==(const Memory &) const = default;
    };
    struct Disk {
        quint64 total = 0;
        quint64 used = 0;
        bool operator==(const Disk &) const = default;
    };
    struct Network {
        quint64 down = 0; // bytes received per second
        quint64 up = 0; // bytes sent per second
        bool operator==(const Network &) const = default;
    };
    struct Battery {
        int level = 0;
        bool charging = false;
        bool plugged = false;
        std::optional<int> minutesLeft;
        bool operator==(const Battery &) const = default;
    };
    struct GPU {
        double usage = 0;
        std::optional<quint64> memoryUsed;
        std::optional<quint64> memoryTotal;
        std::optional<double> temperature;
        bool operator==(const GPU &) const = default;
    };

    std::optional<CPU> cpu;
    std::optional<Memory> memory;
    std::optional<Disk> disk;
    std::optional<Network> network;
    std::optional<Battery> battery;
    std::optional<GPU> gpu;

    bool operator==(const Stats &) const = default;

    // A number that is not finite never reaches the JSON: its member is left out.
    Json toJson() const;
};

} // namespace brimtile
