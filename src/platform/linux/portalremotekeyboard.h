#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QString>
#include <QVariantMap>

#include "platform/remotekeyboard.h"

namespace brimtile {

class Clock;
class UserDefaults;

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
//
// Every call to the portal has kCallLimit to be answered (the bus itself
// would wait 25 s): one left unanswered ends the attempt as though nothing
// had been asked (Idle, End::Unanswered), closing the session it had made,
// so that the next start asks again. The errors of every call, the first one
// included, are read alike (see classify): a portal that does not answer in
// time or has left the bus is no refusal (Idle, End::Unanswered); only a bus
// with no portal to start (no service for it, or a systemd unit that will not
// start until the system is changed), or a portal without the remote
// desktop, is Unsupported; only the user's no (a Response of 1, the portal's
// NotAllowed) is Refused; any other failure (a portal that the bus failed to
// start this time, a Response of 2, an error that means nothing more) ends as
// Idle, End::Failed, and the next start asks again. The user's decision on
// the consent dialog is not a call's reply and has no limit here.
class PortalRemoteKeyboard final : public RemoteKeyboard {
    Q_OBJECT
public:
    static inline const QString kRestoreTokenKey = QStringLiteral("remoteDesktopRestoreToken");
    // How long the portal may take to answer one call (not the user's
    // decision): a portal that starts on demand answers in well under a
    // second on an idle machine, a few on a machine busy logging in.
    static constexpr std::chrono::milliseconds kCallLimit{4000};

    // What an error answer of a portal call says, the bus's own errors for
    // the portal included.
    enum class Failure {
        // The portal did not answer in time, or is not on the bus any more:
        // no refusal.
        Unanswered,
        // No portal here to start (no service for it, or a systemd unit that
        // is missing, masked or broken), or one without the remote desktop.
        Missing,
        // The user said no.
        Refused,
        // Anything else: the desktop failed (its portal's start failed at
        // once, or it answered with a failure), and may not the next time.
        Failed,
    };
    Q_ENUM(Failure)

    // portalSeen: a portal answered on this bus before, so a name that nobody
    // owns is one that left. property: the call read a property, which the
    // portal (GDBus) answers with InvalidArgs for an interface it lacks.
    static Failure classify(const QDBusError &error, bool portalSeen, bool property);

    // defaults may be null (then no token is kept). clock times the calls'
    // limit and must outlive the keyboard.
    PortalRemoteKeyboard(QDBusConnection bus, UserDefaults *defaults, Clock &clock, QObject *parent = nullptr);
    ~PortalRemoteKeyboard() override;

    State state() const override { return m_state; }
    End lastEnd() const override { return m_end; }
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

    // Sends message to the portal; reply gets its answer (an error
    // included) unless this attempt has ended first. When the portal leaves
    // it unanswered for kCallLimit, the attempt ends (Idle, unanswered). The
    // answer is listened for as long as context lives.
    void call(const QDBusMessage &message, QObject *context, std::function<void(const QDBusMessage &)> reply);
    // Calls method on the portal's unique name with the arguments and the
    // options (handle_token added); answer gets the Response. A call that
    // fails ends the attempt (see failCall).
    void request(const QString &method, QVariantList arguments, QVariantMap options, Answer answer);
    // Ends the attempt as the error of a call says (see classify).
    void failCall(const QString &method, const QDBusError &error, bool property = false);
    // Ends the attempt on a Response other than 0: 1 is the user's no, any
    // other a failure of the desktop's.
    void failResponse(const QString &step, uint code);
    // The object path of a request or session of this connection: the
    // portal names them after the caller's unique name and the token.
    QString portalObject(const QString &kind, const QString &token) const;
    // Tells the portal to close the session (its answer is not waited for).
    void closeSession();
    QDBusMessage keyMessage(quint32 code, bool down) const;
    void onPortalFound(const QDBusMessage &reply);
    void onSessionMade(uint code, const QVariantMap &results);
    void onDevicesSelected(uint code);
    void onStarted(uint code, const QVariantMap &results);
    void onOwnerChanged(const QString &oldOwner, const QString &newOwner);
    void checkSupport();
    // Ends the session being made or started (telling the portal when it is
    // there to hear it), moves to state and answers every send not yet done.
    // how: what lastEnd() says from then on.
    void end(State state, bool tellPortal = true, End how = End::Quietly);
    void sendNext();
    void stepSending(const std::shared_ptr<Sending> &sending);
    void finishSending(const std::shared_ptr<Sending> &sending, bool ok);
    void setState(State state);

    QDBusConnection m_bus;
    UserDefaults *m_defaults;
    Clock &m_clock;
    QDBusServiceWatcher *m_watcher;
    State m_state = State::Idle;
    End m_end = End::Quietly;
    // Whether a portal has answered on this bus or taken its name: then a
    // name that nobody owns is a portal that left, not one that is missing.
    bool m_portalSeen = false;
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
    // The session's handle: the one CreateSession foretells while it is
    // being made, then the one the portal returned.
    QString m_session;
};

} // namespace brimtile
