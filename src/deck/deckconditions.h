#pragma once

#include <functional>

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace brimtile {

class Clock;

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

    // The tests of this machine: the sysfs tree under sysRoot for the
    // battery, the network links, the display connectors and the GPU; the
    // XDG application folders for apps; the file system for bookmarks.
    static DeckConditions live(const Clock &clock, const QString &sysRoot = QStringLiteral("/sys"));
};

} // namespace brimtile
