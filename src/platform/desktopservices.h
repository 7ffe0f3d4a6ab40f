#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QString>

#include "platform/audiooutput.h"
#include "platform/clipboard.h"
#include "platform/colorscheme.h"
#include "platform/ddcbus.h"
#include "platform/heaptrimmer.h"
#include "platform/idleinhibitor.h"
#include "platform/keyinjector.h"
#include "platform/launcher.h"
#include "platform/mediaplayers.h"
#include "platform/powercommands.h"
#include "platform/remotekeyboard.h"

namespace brimtile {

class Clock;
class DesktopSession;
class UserDefaults;

// The desktop facilities the app works through: made once, by
// makeDesktopServices() in the app or over fakes in tests, and owned by the
// deck server's object graph, which lends them to the runner, the deck
// conditions and the windows. A facility left empty is missing: what needs
// it answers that it is unavailable.
struct DesktopServices {
    std::shared_ptr<Launcher> launcher;
    // The one clipboard of the app: the deck's copy button and the windows'
    // copy buttons both write to it.
    std::shared_ptr<Clipboard> clipboard;
    std::shared_ptr<KeyInjector> keys;
    // The keyboard the desktop lends after asking the user (a Wayland
    // desktop's RemoteDesktop portal); when set, shortcuts go through it
    // instead of keys.
    std::shared_ptr<RemoteKeyboard> remoteKeys;
    std::shared_ptr<MediaPlayers> players;
    std::shared_ptr<AudioOutput> audio;
    std::shared_ptr<DdcDisplays> displays;
    std::shared_ptr<IdleInhibitor> inhibitor;
    // Gives back the heap memory a dropped window freed.
    std::shared_ptr<HeapTrimmer> heap;
    // The desktop's light or dark preference, which the windows and the
    // tray icon follow; empty: the windows follow Qt's palette.
    std::shared_ptr<ColorScheme> colorScheme;
    PowerCommands power{QString(), Environment()};
    // A desktop-file id to its file, nothing when not installed.
    std::function<std::optional<QString>(const QString &)> findApp;
    // A file bookmark to the item's path, nothing when it is gone.
    std::function<std::optional<QString>(const QByteArray &)> resolveFile;
    // Pauses the calling thread between the steps of a monitor exchange
    // (empty: really sleep).
    std::function<void(std::chrono::milliseconds)> sleeper;
};

// The real desktop: gio, the Qt clipboard, XTest (the RemoteDesktop portal
// for shortcuts on a Wayland session), MPRIS, the idle inhibitor and the
// Settings portal's colour scheme on the session bus, PulseAudio, i2c-dev,
// systemctl, the XDG application folders, path bookmarks and glibc's
// malloc_trim, picked for session (a Wayland one or not). The programs they
// start (gio, systemctl, wl-copy and wl-paste) get the session's
// childEnvironment(). Shortcut
// permissions that the desktop hands back are kept in defaults; clock times
// the waits for the desktop's answers; session holds what the environment
// says. All three must outlive the services.
DesktopServices makeDesktopServices(UserDefaults &defaults, Clock &clock, const DesktopSession &session);

} // namespace brimtile
