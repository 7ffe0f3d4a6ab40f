/*
 * Turns one reading into a JSON object in which a missing key means not measured. Absent parts and
 * absent optional members are skipped, not written as null or zero, so a reader of the JSON must
 * test for each key.
 */
#include "feeds/stats.h"

#include <cmath>

namespace brimtile {

Json Stats::toJson() const
{
    Json json = Json::object();
    if (cpu && std::isfinite(cpu->usage))
        json["cpu"] = Json{{"usage", cpu->usage}};
    if (memory) {
        // The optional members are tested for presence, not for value: an apps figure of 0 is
        // still written as 0.
        Json m = Json::object();
        m["total"] = memory->total;
        m["used"] = memory->used;
        if (memory->apps)
            m["apps"] = *memory->apps;
        if (memory->wired)
            m["wired"] = *memory->wired;
        if (memory->compressed)
            m["compressed"] = *memory->compressed;
        json["memory"] = std::move(m);
    }
    if (disk) {
        Json d = Json::object();
        d["total"] = disk->total;
        d["used"] = disk->used;
        json["disk"] = std::move(d);
    }
    if (network) {
        Json n = Json::object();
        n["down"] = network->down;
        n["up"] = network->up;
        json["network"] = std::move(n);
    }
    if (battery) {
        Json b = Json::object();
        b["level"] = battery->level;
        b["charging"] = battery->charging;
        b["plugged"] = battery->plugged;
        if (battery->minutesLeft)
            b["minutesLeft"] = *battery->minutesLeft;
        json["battery"] = std::move(b);
    }
    // Without a finite usage the whole gpu object goes, memory figures included; a temperature
    // that is not finite drops only its own key.
    if (gpu && std::isfinite(gpu->usage)) {
        Json g = Json::object();
        g["usage"] = gpu->usage;
        if (gpu->memoryUsed)
            g["memoryUsed"] = *gpu->memoryUsed;
        if (gpu->memoryTotal)
            g["memoryTotal"] = *gpu->memoryTotal;
        if (gpu->temperature && std::isfinite(*gpu->temperature))
            g["temperature"] = *gpu->temperature;
        json["gpu"] = std::move(g);
    }
    return json;
}

} // namespace brimtile
