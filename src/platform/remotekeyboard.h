#pragma once

#include <functional>

#include <QList>
#include <QObject>

namespace brimtile {

// A keyboard that the desktop lends to the app once the user has agreed:
// on a Wayland desktop, a remote-control session of the RemoteDesktop portal.
// Starting a session makes the desktop ask the user; until it is started no
// key can be sent. Everything answers later, on the main thread: nothing here
// waits for the desktop or the user.
class RemoteKeyboard : public QObject {
    Q_OBJECT
public:
    enum class State {
        // No session, and none being started: nothing asked yet in this run,
        // or the last session ended without a refusal (the desktop closed it
        // or failed it, the portal went away or did not start, the asking was
        // stopped); the next start asks again. lastEnd() tells which.
        Idle,
        // A session is being made; the desktop may be asking the user.
        Starting,
        // A session is started: keys can be sent.
        Started,
        // The user said no to the last start.
        Refused,
        // This desktop offers no way to send keys.
        Unsupported,
    };
    Q_ENUM(State)

    // How the last asking or session came back to Idle.
    enum class End {
        // Nothing went wrong: nothing has ended yet, or the user, the app or
        // the desktop's own Closed ended it.
        Quietly,
        // The desktop did not answer: a call it left unanswered past its
        // limit, or a portal that left the bus.
        Unanswered,
        // The desktop failed without the user's no: its portal's start
        // failed at once, or it answered with a failure of its own (a
        // Response that ended "in some other way", an error that means
        // nothing more).
        Failed,
    };
    Q_ENUM(End)

    // One key going down or up, by its Linux input-event code.
    struct KeyEvent {
        quint32 code = 0;
        bool down = false;
        bool operator==(const KeyEvent &) const = default;
    };

    using QObject::QObject;

    virtual State state() const = 0;
    // How the last asking or session ended (see End); Quietly while a
    // session is being made or is started.
    virtual End lastEnd() const = 0;
    // Changes with every session that starts, so that a caller can tell a
    // fresh session from the one it used before.
    virtual int sessionNumber() const = 0;
    // Starts a session unless one is started or starting. stateChanged
    // reports the way through Starting to Started or Refused.
    virtual void start() = 0;
    // Ends the session being made or started, as though nothing had been
    // asked: the state returns to Idle and every send still waiting is
    // answered false. Nothing when no session is being made or started.
    virtual void stop() = 0;
    // Sends the events in order on the started session; done(true) once the
    // desktop has taken all of them, done(false) when it refused one or no
    // session is started. When the session ends, every send not yet done is
    // answered false at once and none of its remaining keys is ever sent.
    virtual void send(const QList<KeyEvent> &events, std::function<void(bool)> done) = 0;

Q_SIGNALS:
    void stateChanged();
};

} // namespace brimtile
