#pragma once

#include <memory>

#include <QByteArray>
#include <QStringList>

namespace brimtile {

// The desktop session the app runs in: which desktop it is, and the
// activation token that lets the app's next window take the focus on a
// Wayland desktop (the launcher gives one at start, a later start of the app
// passes its own on, the panel gives one before a click on the tray item).
class DesktopSession {
public:
    virtual ~DesktopSession() = default;

    // The desktop's names, most specific first ("ubuntu", "GNOME"); empty
    // when the session does not say.
    virtual QStringList desktopNames() const = 0;

    // The token the next window that asks for the focus will spend, or
    // empty.
    virtual QByteArray activationToken() const = 0;
    // Hands token to the window system for the next window that asks for the
    // focus. Empty drops the one held, so that no later window (nor a program
    // the app starts) spends a token that was not meant for it.
    virtual void setActivationToken(const QByteArray &token) = 0;
};

// This process's session, as its environment tells it.
std::unique_ptr<DesktopSession> makeDesktopSession();

} // namespace brimtile
