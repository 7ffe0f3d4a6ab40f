#include "actions/actionrunner.h"

#include <QDBusConnection>

#include "actions/filebookmark.h"
#include "platform/desktopapps.h"
#include "platform/linux/dbusidleinhibitor.h"
#include "platform/linux/giolauncher.h"
#include "platform/linux/i2cddcdisplays.h"
#include "platform/linux/mprisplayers.h"
#include "platform/linux/pulseaudiooutput.h"
#include "platform/linux/qtclipboard.h"
#include "platform/linux/xtestkeyinjector.h"

namespace brimtile {

ActionRunner::Backends ActionRunner::linuxBackends()
{
    Backends backends;
    backends.launcher = std::make_shared<GioLauncher>();
    backends.clipboard = std::make_shared<QtClipboard>();
    backends.keys = std::make_shared<XTestKeyInjector>();
    backends.players = std::make_shared<MprisPlayers>(QDBusConnection::sessionBus());
    backends.audio = std::make_shared<PulseAudioOutput>();
    backends.displays = std::make_shared<I2cDdcDisplays>();
    backends.inhibitor = std::make_shared<DBusIdleInhibitor>(QDBusConnection::sessionBus(),
                                                             QDBusConnection::systemBus());
    backends.power = PowerCommands::system();
    backends.findApp = [](const QString &id) { return findDesktopFile(id); };
    backends.resolveFile = [](const QByteArray &bookmark) -> std::optional<QString> {
        const auto resolved = FileBookmark::resolve(bookmark);
        if (!resolved)
            return std::nullopt;
        return resolved->path;
    };
    return backends;
}

} // namespace brimtile
