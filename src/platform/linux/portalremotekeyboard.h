#pragma once

#include <functional>
#include <memory>

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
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
// the app's life. Starting it first asks the portal's well-known name for its
// device types (which also starts a portal that is started on demand), and
// from then on talks only to the unique name that answered: CreateSession,
// SelectDevices (keyboard, persist_mode 2 and the stored restore_token when
// there is one) and Start, each answered later by the Response signal of the
// Request object whose handle the call returned (subscribed before the call
// on the handle the handle_token foretells, moved when the portal returns
// another); Start makes the desktop ask the user. Response and Closed count
// only when that unique name sends them. Keys go as NotifyKeyboardKeycode,
// one after another. When the desktop closes the session (Closed), refuses a
// key as from a session it does not know, or the portal leaves the bus while
// asking or started, the state returns to Idle and every send not yet done is
// answered false at once. A restore_token that Start returns is stored in the
// user defaults so that a later start asks no more (the 1.16 portal of Debian
// 12 returns none: there the desktop asks at every new session). A bus
// without the portal, or a portal without a keyboard among its device types,
// is Unsupported, until a portal with a keyboard takes the name.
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
    void stop() override;
    void send(const QList<KeyEvent> &events, std::function<void(bool)> done) override;

    // The session's object path while one is made or started.
    const QString &sessionHandle() const { return m_session; }

private Q_SLOTS:
    void onClosed(const QDBusMessage &message);

private:
    using Answer = std::function<void(uint code, const QVariantMap &results)>;
    struct Sending;

    // Calls method on the portal's unique name with the arguments and the
    // options (handle_token added); answer gets the Response. A call that
    // fails ends the attempt (see failCall).
    void request(const QString &method, QVariantList arguments, QVariantMap options, Answer answer);
    void failCall(const QString &method, const QDBusError &error);
    void onPortalFound(const QDBusMessage &reply);
    void onSessionMade(uint code, const QVariantMap &results);
    void onDevicesSelected(uint code);
    void onStarted(uint code, const QVariantMap &results);
    void onOwnerChanged(const QString &oldOwner, const QString &newOwner);
    void checkSupport();
    // Ends the session being made or started (telling the portal when it is
    // there to hear it), moves to state and answers every send not yet done.
    void end(State state, bool tellPortal = true);
    void sendNext();
    void stepSending(const std::shared_ptr<Sending> &sending);
    void finishSending(const std::shared_ptr<Sending> &sending, bool ok);
    void setState(State state);

    QDBusConnection m_bus;
    UserDefaults *m_defaults;
    QDBusServiceWatcher *m_watcher;
    State m_state = State::Idle;
    int m_sessionNumber = 0;
    // Bumped by every start and end, so that an answer meant for an attempt
    // that has ended is dropped.
    int m_attempt = 0;
    // The unique bus name of the portal that this attempt talks to.
    QString m_owner;
    // The presses' keys: the one on its way, then the ones waiting for it.
    std::shared_ptr<Sending> m_sending;
    QList<std::shared_ptr<Sending>> m_queue;
    int m_nextToken = 0;
    QString m_tokenPrefix;
    QString m_session;
};

} // namespace brimtile
