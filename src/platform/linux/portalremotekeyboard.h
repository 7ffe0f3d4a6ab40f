#pragma once

#include <functional>

#include <QDBusConnection>
#include <QProcessEnvironment>
#include <QString>
#include <QVariantMap>

#include "platform/remotekeyboard.h"

namespace brimtile {

class UserDefaults;

// Whether the session is a Wayland one: XDG_SESSION_TYPE is "wayland" or
// WAYLAND_DISPLAY is set.
bool isWaylandSession(const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

// Keys through the desktop's org.freedesktop.portal.RemoteDesktop on the
// session bus: one remote-control session, with the keyboard only, kept for
// the app's life. Starting it runs CreateSession, SelectDevices (keyboard,
// persist_mode 2 and the stored restore_token when there is one) and Start,
// each answered later by its Request object's Response signal (subscribed
// before the call, with a handle_token of our own); Start makes the desktop
// ask the user. Keys go as NotifyKeyboardKeycode. When the desktop closes the
// session (Closed), the state returns to Idle. A restore_token that Start
// returns is stored in the user defaults so that a later start asks no more
// (the 1.16 portal of Debian 12 returns none: there the desktop asks at every
// new session). A bus without the portal, or a portal without a keyboard
// among its device types, is Unsupported.
class PortalRemoteKeyboard final : public RemoteKeyboard {
    Q_OBJECT
public:
    static inline const QString kRestoreTokenKey = QStringLiteral("remoteDesktopRestoreToken");

    // defaults may be null (then no token is kept).
    PortalRemoteKeyboard(QDBusConnection bus, UserDefaults *defaults, QObject *parent = nullptr);
    ~PortalRemoteKeyboard() override;

    State state() const override { return m_state; }
    int sessionNumber() const override { return m_sessionNumber; }
    void start() override;
    void send(const QList<KeyEvent> &events, std::function<void(bool)> done) override;

    // The session's object path while one is made or started.
    const QString &sessionHandle() const { return m_session; }

private Q_SLOTS:
    void onClosed();

private:
    using Answer = std::function<void(uint code, const QVariantMap &results)>;

    // Calls method with the arguments and the options (handle_token added);
    // answer gets the Response, or code 2 when the call itself failed. A call
    // refused because the portal or its interface is missing makes the
    // keyboard Unsupported instead.
    void request(const QString &method, QVariantList arguments, QVariantMap options, Answer answer);
    void onSessionMade(uint code, const QVariantMap &results);
    void onDevicesSelected(uint code);
    void onStarted(uint code, const QVariantMap &results);
    void checkSupport();
    // Ends the session being made (when there is one) and moves to state.
    void fail(State state);
    void dropSession();
    void setState(State state);

    QDBusConnection m_bus;
    UserDefaults *m_defaults;
    State m_state = State::Idle;
    int m_sessionNumber = 0;
    // Presses waiting for the one being sent, which finishes before the next starts.
    QList<std::function<void()>> m_waitingSends;
    bool m_sending = false;
    int m_nextToken = 0;
    QString m_tokenPrefix;
    QString m_session;
};

} // namespace brimtile
