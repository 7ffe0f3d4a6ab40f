#pragma once

#include <functional>

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace brimtile {

class Clock;
class MonitorInput;
class NetworkLink;
class SystemMonitor;

// The live tests behind the whenAvailable setting, as plain functions called
// on the main thread. An unset function answers false (now: the system
// clock).
struct DeckConditions final {
    // A battery is present and no external supply is online.
    std::function<bool()> isOnBattery;
    // A Wi-Fi or wired Ethernet link is up.
    std::function<bool()> hasNetwork;
    // The GPU's load can be read.
    std::function<bool()> canReadGPU;
    // An application with this id (a desktop-file id) is installed.
    std::function<bool(const QString &bundleID)> isInstalled;
    // The bookmarked item is reachable and not in a trash folder.
    std::function<bool(const QByteArray &bookmark)> fileExists;
    // An external monitor that can switch inputs is connected.
    std::function<bool()> hasSwitchableMonitor;
    // The current wall-clock date.
    std::function<QDateTime()> now;

    // The tests of the app, drawn from the objects that also serve the deck:
    // the system monitor's battery and GPU readings, the monitor toggle's
    // own search for a display channel, the network link, the XDG
    // application folders for apps and the file system for bookmarks. Each
    // object must outlive the conditions.
    static DeckConditions live(const Clock &clock, const SystemMonitor &monitor, const MonitorInput &monitorInput,
                               NetworkLink &network);
};

} // namespace brimtile
