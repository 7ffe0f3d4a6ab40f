#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "base/environment.h"

class QObject;

namespace brimtile {

// The desktop session the app runs in: which desktop it is, whether it is a
// Wayland one and where its compositor listens, the environment the programs
// the app starts get, and the activation token that lets the app's next
// window take the focus on a Wayland desktop (the launcher gives one at
// start, a later start of the app passes its own on, the panel gives one
// before a click on the tray item).
//
// All but the token is read from the environment the session was made with,
// once, and may be asked from any thread. The token is the main thread's, and
// the session holds it: it reaches the window system only at the moment a
// window asks for the focus, through the process's environment (Qt's Wayland
// platform reads it there). The session keeps that moment apart from the
// libraries that read the environment themselves on other threads
// (readProcessEnvironment()): the main thread never waits for them, a window
// that asks meanwhile asks a moment later.
class DesktopSession {
public:
    virtual ~DesktopSession() = default;

    // The desktop's names, most specific first ("ubuntu", "GNOME"); empty
    // when the session does not say.
    virtual QStringList desktopNames() const = 0;

    // Whether the session is a Wayland one: XDG_SESSION_TYPE is "wayland" or
    // WAYLAND_DISPLAY is set.
    virtual bool isWayland() const = 0;
    // The path of the socket the session's Wayland compositor listens on:
    // WAYLAND_DISPLAY ("wayland-0" when unset) under XDG_RUNTIME_DIR, or as
    // it is when absolute. Empty when a relative name has no runtime folder
    // to be found in.
    virtual QString waylandDisplaySocket() const = 0;

    // The app's environment at start, without any activation token, for any
    // thread: what the programs that the desktop services and the Claude
    // Code poller start get (gio and the apps it launches, systemctl,
    // wl-copy and wl-paste, `claude agents`). jq (Claude Code's settings)
    // and gsettings (the desktop's motion setting) inherit the process's own
    // environment instead, started on the main thread, where it holds no
    // token at that moment either.
    virtual const Environment &childEnvironment() const = 0;

    // The token the next window that asks for the focus will spend, or
    // empty.
    virtual QByteArray activationToken() const = 0;
    // Keeps token for the next window that asks for the focus. Empty drops
    // the one held, so that no later window spends a token that was not
    // meant for it.
    virtual void setActivationToken(const QByteArray &token) = 0;
    // Runs ask, window's request for the focus, with the token held handed to
    // the window system for it (Qt's Wayland platform reads it from the
    // process's environment then); the token is taken for this request now,
    // and spent, used or not. Main thread only, and it never waits: while
    // another thread reads the environment (readProcessEnvironment()) the
    // request waits its turn and is asked from the event loop as soon as none
    // does, after the requests made before it. One that has waited
    // kTokenWait (or the session's own limit) is asked without its token, and
    // the log says so; so are later ones, at once, until the environment has
    // been found free again. A request without a token never needs the
    // environment, but still keeps its turn. Once window is gone its request
    // is dropped, token and all, and ask never runs.
    virtual void spendActivationToken(QObject *window, std::function<void()> ask) = 0;

    // Runs read while the main thread leaves the process's environment as it
    // is: for a library that reads the environment itself (getenv, environ)
    // on a thread other than the main one, from its first read to its last.
    // Such reads may overlap one another; a window that asks for the focus
    // meanwhile waits for all of them to end (see spendActivationToken()).
    virtual void readProcessEnvironment(const std::function<void()> &read) const = 0;

    // How long a window's request for the focus waits for the environment
    // at most, unless the session is made with a limit of its own.
    static constexpr std::chrono::milliseconds kTokenWait{3000};
};

// This process's session, as environment (Environment::inherited(), taken
// on the main thread at start) tells it. The launcher's token, if any, is
// taken out of the process's environment into the session. Call it on the
// main thread, before any other thread reads the environment. A window's
// request for the focus waits at most tokenWait for the environment.
std::unique_ptr<DesktopSession> makeDesktopSession(Environment environment,
                                                   std::chrono::milliseconds tokenWait = DesktopSession::kTokenWait);

} // namespace brimtile
