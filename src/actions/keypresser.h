#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QList>
#include <QObject>

#include "actions/actionfailure.h"
#include "base/clock.h"
#include "platform/keyinjector.h"
#include "platform/remotekeyboard.h"

namespace brimtile {

// Presses one stored keyboard shortcut: a virtual key code with modifier
// flags. The modifier keys go down first (Control, Alt, Shift, Super), then
// the key goes down and up, then the modifiers come up in reverse order.
//
// Two ways to the desktop: an injector that takes keys at once (XTest on an
// X11 session; whatever is down when a step fails is released, in reverse
// order), or a keyboard that the desktop lends once the user agrees (the
// RemoteDesktop portal on a Wayland session). With the second, "allowed"
// means a started session; a press when nothing is asked (at the start of a
// run, or after a session ended without a refusal) makes the desktop ask, a
// press that comes while the desktop asks waits for the answer, and a refusal
// is not asked again until requestAccess(). Asking lasts at most
// kConsentWait: then it is stopped, the presses that waited answer, and the
// next press or requestAccess() asks again. A desktop that does not answer
// at all ends the asking sooner (the keyboard's own limit): the presses that
// waited are told so, and the next press asks again; so does a desktop that
// fails the asking on its side, which is no refusal. When a session ends,
// every press that waits for it is answered at once, and no key of an
// answered press is sent later. A fresh session gets a lone modifier tap and
// a pause before its first shortcut, because a desktop may drop the first
// keys of a new session, and the consent dialog that just closed hands the
// keyboard back to the user's window only after a moment (longer on a busy
// machine).
class KeyPresser final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeyPresser)
public:
    enum class Access {
        Allowed,
        // The desktop would ask, and nothing was asked (or its last session ended).
        NotAsked,
        // The desktop is asking the user now.
        Asking,
        Refused,
        // Nothing here lets an app press keys.
        Impossible,
    };
    Q_ENUM(Access)

    // How long the desktop may ask. Kept under the deck's wait for a run's
    // answer, so that the answer arrives before the deck gives up.
    static constexpr std::chrono::milliseconds kConsentWait{50000};
    // The pause after the tap that wakes a fresh session; once a session.
    static constexpr std::chrono::milliseconds kPrimePause{600};

    // injector: the X11 way; remote: the desktop's keyboard, which wins when
    // given. Either may be null.
    KeyPresser(std::shared_ptr<KeyInjector> injector, std::shared_ptr<RemoteKeyboard> remote, Clock &clock,
               QObject *parent = nullptr);
    ~KeyPresser() override;

    Access access() const;
    // Whether shortcuts can be pressed now, without asking anyone.
    bool canPress() const { return access() == Access::Allowed; }
    // Whether requestAccess() would make the desktop ask the user.
    bool canAsk() const;
    // Whether permission comes from the desktop asking the user (as opposed
    // to a display that takes keys or not).
    bool asksForConsent() const { return m_remote != nullptr; }
    // Makes the desktop ask for its consent now (when asking makes sense);
    // the answer arrives as accessChanged.
    void requestAccess();

    // Calls done exactly once, on the main thread, with no failure once the
    // keys were pressed, else the failure. Destroying the presser drops the
    // completions of presses still waiting.
    void press(quint16 keyCode, quint64 modifiers, ActionDone done);

    static QString noPermissionMessage();
    // The desktop left its part of the asking unanswered (see
    // RemoteKeyboard::End::Unanswered); the next press asks again.
    static QString noAnswerMessage();
    // The desktop failed its part of the asking without the user saying no
    // (see RemoteKeyboard::End::Failed); the next press asks again.
    static QString desktopFailedMessage();
    static QString impossibleMessage();
    static QString failedMessage();

Q_SIGNALS:
    void accessChanged();

private:
    struct Waiting {
        QList<RemoteKeyboard::KeyEvent> events;
        ActionDone done;
    };

    // Keys on their way to the desktop's keyboard, with what answers them.
    struct Sending {
        QList<RemoteKeyboard::KeyEvent> events;
        std::function<void(bool)> finish;
    };

    ActionResult pressNow(quint16 keyCode, quint64 modifiers);
    ActionFailure stepFailed();
    ActionFailure notAllowed() const;
    void onRemoteState();
    // Answers every press that waits for a fresh session to be primed.
    void failPriming();
    void sendRemote(QList<RemoteKeyboard::KeyEvent> events, ActionDone done);
    // Answers every waiting press: sends them when started, else fails them.
    void settleWaiting();

    std::shared_ptr<KeyInjector> m_injector;
    std::shared_ptr<RemoteKeyboard> m_remote;
    Clock &m_clock;
    RemoteKeyboard::State m_lastState = RemoteKeyboard::State::Idle;
    int m_primedSession = -1;
    int m_primingSession = -1;
    QList<Sending> m_afterPrime;
    // Bumped whenever the desktop starts asking, so that the time limit of
    // an earlier asking does nothing.
    int m_askRound = 0;
    QList<Waiting> m_waiting;
};

} // namespace brimtile
