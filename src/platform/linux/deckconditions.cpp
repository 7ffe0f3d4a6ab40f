/*
 * Binds each deck condition to a callable that consults its source when invoked: machine state
 * under root, GPU readability, desktop files, bookmarks or the clock.
 */
#include "deck/deckconditions.h"

#include <memory>

#include <QDir>

#include "actions/filebookmark.h"
#include "base/clock.h"
#include "platform/desktopapps.h"
#include "platform/linux/sysfsmachinestate.h"
#include "platform/systemreaders.h"

namespace brimtile {

DeckConditions DeckConditions::live(const Clock &clock, const QString &root)
{
    // The three lambdas that capture this share its ownership, so it lives as long as any of them.
    // A root of "/" gives "/sys".
    const auto machine = std::make_shared<const SysfsMachineState>(QDir(root).filePath(QStringLiteral("sys")));
    DeckConditions conditions;
    conditions.isOnBattery = [machine] { return machine->isOnBattery(); };
    conditions.hasNetwork = [machine] { return machine->isNetworkUp(); };
    conditions.canReadGPU = [root] { return gpuReadable(root); };
    conditions.isInstalled = [](const QString &bundleID) { return findDesktopFile(bundleID).has_value(); };
    conditions.fileExists = [](const QByteArray &bookmark) { return FileBookmark::resolve(bookmark).has_value(); };
    conditions.hasSwitchableMonitor = [machine] { return machine->hasSwitchableMonitor(); };
    // Held by reference: the clock must outlive the conditions returned here.
    conditions.now = [&clock] { return clock.now(); };
    return conditions;
}

} // namespace brimtile
