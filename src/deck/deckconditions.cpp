/*
 * Binds each availability test to the object that can answer it. The lambdas keep references and
 * ask anew on every call, so no answer is cached here.
 */
#include "deck/deckconditions.h"

#include "platform/filebookmark.h"
#include "actions/monitorinput.h"
#include "base/clock.h"
#include "feeds/systemmonitor.h"
#include "platform/desktopapps.h"
#include "platform/networklink.h"

namespace brimtile {

DeckConditions DeckConditions::live(const Clock &clock, const SystemMonitor &monitor, const MonitorInput &monitorInput,
                                    NetworkLink &network)
{
    DeckConditions conditions;
    conditions.isOnBattery = [&monitor] {
        // With no battery reading the answer is false, so a computer without a battery counts as
        // not running on one. An unplugged battery gives true.
        const auto battery = monitor.battery();
        return battery && !battery->plugged;
    };
    conditions.hasNetwork = [&network] { return network.isUp(); };
    conditions.canReadGPU = [&monitor] { return monitor.gpu().has_value(); };
    conditions.isInstalled = [](const QString &bundleID) { return findDesktopFile(bundleID).has_value(); };
    conditions.fileExists = [](const QByteArray &bookmark) { return FileBookmark::resolve(bookmark).has_value(); };
    conditions.hasSwitchableMonitor = [&monitorInput] { return monitorInput.hasExternalDisplay(); };
    conditions.now = [&clock] { return clock.now(); };
    return conditions;
}

} // namespace brimtile
