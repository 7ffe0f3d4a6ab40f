#include "actions/actionrunner.h"

#include <QDBusConnection>

#include "actions/filebookmark.h"
#include "platform/desktopapps.h"
#include "platform/linux/dbusidleinhibitor.h"
#include "platform/linux/giolauncher.h"
#include "platform/linux/i2cddcdisplays.h"
#include "platform/linux/mprisplayers.h"
#include "platform/linux/portalremotekeyboard.h"
#include "platform/linux/pulseaudiooutput.h"
#include "platform/linux/qtclipboard.h"
#include "platform/linux/xtestkeyinjector.h"

namespace brimtile {

ActionRunner::Backends ActionRunner::linuxBackends(UserDefaults &defaults)
{
    const bool wayland = isWaylandSession();
    Backends backends;
    backends.launcher = std::make_shared<GioLauncher>();
    // A deck's copy button runs while another app has the focus: on Wayland
    // nothing it sets reaches that app.
    backends.clipboard = std::make_shared<QtClipboard>(!wayland);
    // On Wayland, XTest reaches only the X clients under Xwayland, never the
    // native window that has the focus, and would report keys nobody got:
    // shortcuts go through the desktop's remote-control portal there, and
    // media keys only to players over MPRIS.
    if (wayland)
        backends.remoteKeys = std::make_shared<PortalRemoteKeyboard>(QDBusConnection::sessionBus(), &defaults);
    else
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
