#include "platform/desktopservices.h"

#include <QDBusConnection>

#include "platform/desktopapps.h"
#include "platform/desktopsession.h"
#include "platform/filebookmark.h"
#include "platform/linux/datacontrolclipboard.h"
#include "platform/linux/dbusidleinhibitor.h"
#include "platform/linux/giolauncher.h"
#include "platform/linux/i2cddcdisplays.h"
#include "platform/linux/malloctrimmer.h"
#include "platform/linux/mprisplayers.h"
#include "platform/linux/portalcolorscheme.h"
#include "platform/linux/portalremotekeyboard.h"
#include "platform/linux/pulseaudiooutput.h"
#include "platform/linux/qtclipboard.h"
#include "platform/linux/xtestkeyinjector.h"

namespace brimtile {

DesktopServices makeDesktopServices(UserDefaults &defaults, Clock &clock, const DesktopSession &session)
{
    const bool wayland = session.isWayland();
    DesktopServices services;
    services.launcher = std::make_shared<GioLauncher>(session.childEnvironment());
    // A deck's copy button runs while another app has the focus: on Wayland
    // only the compositor's data-control protocol reaches that app.
    if (wayland)
        services.clipboard = std::make_shared<DataControlClipboard>(session);
    else
        services.clipboard = std::make_shared<QtClipboard>();
    // On Wayland, XTest reaches only the X clients under Xwayland, never the
    // native window that has the focus, and would report keys nobody got:
    // shortcuts go through the desktop's remote-control portal there, and
    // media keys only to players over MPRIS.
    if (wayland)
        services.remoteKeys = std::make_shared<PortalRemoteKeyboard>(QDBusConnection::sessionBus(), &defaults, clock);
    else
        services.keys = std::make_shared<XTestKeyInjector>();
    services.players = std::make_shared<MprisPlayers>(QDBusConnection::sessionBus());
    services.audio = std::make_shared<PulseAudioOutput>(
        std::chrono::seconds(2),
        [&session](const std::function<void()> &read) { session.readProcessEnvironment(read); });
    services.displays = std::make_shared<I2cDdcDisplays>();
    services.heap = std::make_shared<MallocTrimmer>();
    services.inhibitor = std::make_shared<DBusIdleInhibitor>(QDBusConnection::sessionBus(),
                                                             QDBusConnection::systemBus());
    services.colorScheme = std::make_shared<PortalColorScheme>(QDBusConnection::sessionBus());
    services.power = PowerCommands::system(session.childEnvironment());
    services.findApp = [](const QString &id) { return findDesktopFile(id); };
    services.resolveFile = [](const QByteArray &bookmark) -> std::optional<QString> {
        const auto resolved = FileBookmark::resolve(bookmark);
        if (!resolved)
            return std::nullopt;
        return resolved->path;
    };
    return services;
}

} // namespace brimtile
