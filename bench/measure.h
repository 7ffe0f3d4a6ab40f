#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace brimtile::bench {

// Runs work a few times to warm caches and lazily built tables, then rounds
// times, and prints the median and 99th percentile against the target.
inline void measure(const char *name, double targetMicros, int rounds, const std::function<void()> &work)
{
    for (int i = 0; i < std::min(rounds / 10 + 1, 50); ++i)
        work();
    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(rounds));
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(micros.begin(), micros.end());
    const double median = micros[micros.size() / 2];
    const double p99 = micros[micros.size() * 99 / 100];
    std::printf("%-44s median %9.1f us   p99 %9.1f us   target < %7.0f us   %s\n", name, median, p99, targetMicros,
                median < targetMicros ? "ok" : "SLOW");
}

} // namespace brimtile::bench
