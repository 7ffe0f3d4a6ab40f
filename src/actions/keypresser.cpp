#include "actions/keypresser.h"

#include <QList>
#include <QPointer>

#include "base/translations.h"
#include "platform/mackeymap.h"

namespace brimtile {

namespace {

using KeyEvent = RemoteKeyboard::KeyEvent;

// The key the desktop gets to wake a fresh session: Shift on its own.
constexpr quint32 kPrimeKey = 42; // KEY_LEFTSHIFT

// The events of one shortcut by physical key: modifiers down, the key down
// and up, modifiers up in reverse order. Nothing when a key has no code.
std::optional<QList<KeyEvent>> remoteEvents(quint16 keyCode, quint64 modifiers)
{
    const auto keysym = keysymForMacKeyCode(keyCode);
    const auto key = keysym ? evdevCodeForKeysym(*keysym) : std::nullopt;
    if (!key)
        return std::nullopt;
    QList<quint32> held;
    for (const quint32 modifier : modifierKeysyms(modifiers)) {
        const auto code = evdevCodeForKeysym(modifier);
        if (!code)
            return std::nullopt;
        held << *code;
    }
    QList<KeyEvent> events;
    for (const quint32 code : held)
        events << KeyEvent{code, true};
    events << KeyEvent{*key, true} << KeyEvent{*key, false};
    for (auto it = held.crbegin(); it != held.crend(); ++it)
        events << KeyEvent{*it, false};
    return events;
}

} // namespace

QString KeyPresser::noPermissionMessage()
{
    return Translations::localized(QStringLiteral(
        "O Brimtile precisa da permissão de Acessibilidade no Mac para apertar atalhos. Veja em Botões, na janela do Brimtile."));
}

QString KeyPresser::noAnswerMessage()
{
    // On one line, so that the check of the English table finds it.
    return Translations::localized(QStringLiteral("O desktop não respondeu a tempo, então este atalho não foi apertado. Toque de novo para tentar outra vez."));
}

QString KeyPresser::desktopFailedMessage()
{
    // On one line, so that the check of the English table finds it.
    return Translations::localized(QStringLiteral("O desktop não conseguiu abrir o controle do teclado, então este atalho não foi apertado. Toque de novo para tentar outra vez."));
}

QString KeyPresser::impossibleMessage()
{
    // On one line, so that the check of the English table finds it.
    return Translations::localized(QStringLiteral("Este desktop não deixa apps apertarem teclas, então o Brimtile não consegue apertar este atalho."));
}

QString KeyPresser::failedMessage()
{
    return Translations::localized(QStringLiteral("O Mac não deixou apertar este atalho."));
}

KeyPresser::KeyPresser(std::shared_ptr<KeyInjector> injector, std::shared_ptr<RemoteKeyboard> remote, Clock &clock,
                       QObject *parent)
    : QObject(parent)
    , m_injector(std::move(injector))
    , m_remote(std::move(remote))
    , m_clock(clock)
{
    if (m_remote) {
        m_lastState = m_remote->state();
        connect(m_remote.get(), &RemoteKeyboard::stateChanged, this, &KeyPresser::onRemoteState);
    }
}

KeyPresser::~KeyPresser() = default;

KeyPresser::Access KeyPresser::access() const
{
    if (!m_remote)
        return m_injector && m_injector->isAvailable() ? Access::Allowed : Access::Impossible;
    switch (m_remote->state()) {
    case RemoteKeyboard::State::Idle:
        return Access::NotAsked;
    case RemoteKeyboard::State::Starting:
        return Access::Asking;
    case RemoteKeyboard::State::Started:
        return Access::Allowed;
    case RemoteKeyboard::State::Refused:
        return Access::Refused;
    case RemoteKeyboard::State::Unsupported:
        break;
    }
    return Access::Impossible;
}

bool KeyPresser::canAsk() const
{
    const Access now = access();
    return m_remote && (now == Access::NotAsked || now == Access::Refused);
}

void KeyPresser::requestAccess()
{
    if (!canAsk())
        return;
    m_remote->start();
}

ActionFailure KeyPresser::notAllowed() const
{
    if (access() == Access::Impossible)
        return ActionFailure::unavailable(m_remote ? impossibleMessage() : noPermissionMessage());
    // Nobody said no: the desktop did not answer (in time, or its portal
    // went away), or it failed on its side (its portal did not start, say).
    if (access() == Access::NotAsked) {
        switch (m_remote->lastEnd()) {
        case RemoteKeyboard::End::Unanswered:
            return ActionFailure::unavailable(noAnswerMessage());
        case RemoteKeyboard::End::Failed:
            return ActionFailure::failed(desktopFailedMessage());
        case RemoteKeyboard::End::Quietly:
            break;
        }
    }
    return ActionFailure::unavailable(noPermissionMessage());
}

void KeyPresser::press(quint16 keyCode, quint64 modifiers, ActionDone done)
{
    if (!m_remote) {
        done(pressNow(keyCode, modifiers));
        return;
    }
    const Access now = access();
    if (now == Access::Impossible || now == Access::Refused) {
        done(notAllowed());
        return;
    }
    auto events = remoteEvents(keyCode, modifiers);
    if (!events) {
        done(ActionFailure::failed(failedMessage()));
        return;
    }
    if (now == Access::Allowed) {
        sendRemote(std::move(*events), std::move(done));
        return;
    }

    // Nothing asked yet, or being asked: wait for the answer.
    m_waiting.append(Waiting{std::move(*events), std::move(done)});
    if (now == Access::NotAsked)
        m_remote->start();
}

void KeyPresser::onRemoteState()
{
    const RemoteKeyboard::State state = m_remote->state();
    const RemoteKeyboard::State last = std::exchange(m_lastState, state);
    if (state == RemoteKeyboard::State::Starting && last != RemoteKeyboard::State::Starting) {
        // A desktop whose dialog nobody answers (or that never shows one) is
        // not waited for past the time limit.
        m_clock.schedule(kConsentWait, this, [this, round = ++m_askRound] {
            if (round == m_askRound && m_remote->state() == RemoteKeyboard::State::Starting)
                m_remote->stop();
        });
    }
    if (state != RemoteKeyboard::State::Started)
        failPriming();
    if (state != RemoteKeyboard::State::Starting)
        settleWaiting();
    Q_EMIT accessChanged();
}

void KeyPresser::failPriming()
{
    m_primingSession = -1;
    for (const Sending &waiting : std::exchange(m_afterPrime, {}))
        waiting.finish(false);
}

void KeyPresser::settleWaiting()
{
    const QList<Waiting> waiting = std::exchange(m_waiting, {});
    for (const Waiting &press : waiting) {
        if (access() == Access::Allowed)
            sendRemote(press.events, press.done);
        else
            press.done(notAllowed());
    }
}

void KeyPresser::sendRemote(QList<RemoteKeyboard::KeyEvent> events, ActionDone done)
{
    QPointer<KeyPresser> self(this);
    Sending sending{std::move(events), [self, done](bool ok) {
                        if (!self)
                            return;
                        if (ok)
                            done(std::nullopt);
                        else if (self->access() != Access::Allowed)
                            done(self->notAllowed());
                        else
                            done(ActionFailure::failed(failedMessage()));
                    }};
    const int session = m_remote->sessionNumber();
    if (session == m_primedSession) {
        m_remote->send(sending.events, sending.finish);
        return;
    }
    m_afterPrime.append(std::move(sending));
    if (session == m_primingSession)
        return;
    // A fresh session: one tap of a lone modifier, a pause, then the presses
    // that waited for it, in order.
    m_primingSession = session;
    m_remote->send({KeyEvent{kPrimeKey, true}, KeyEvent{kPrimeKey, false}}, [self, session](bool ok) {
        if (!self || self->m_primingSession != session)
            return;
        if (!ok) {
            self->failPriming();
            return;
        }
        self->m_clock.schedule(kPrimePause, self, [self, session] {
            // The session ended during the pause: its presses were answered.
            if (self->m_primingSession != session)
                return;
            self->m_primedSession = session;
            self->m_primingSession = -1;
            for (const Sending &waiting : std::exchange(self->m_afterPrime, {}))
                self->m_remote->send(waiting.events, waiting.finish);
        });
    });
}

ActionFailure KeyPresser::stepFailed()
{
    // A display that went away while pressing (its server restarted) is not
    // there to take keys: the same answer as no display at all.
    if (!canPress())
        return ActionFailure::unavailable(noPermissionMessage());
    return ActionFailure::failed(failedMessage());
}

ActionResult KeyPresser::pressNow(quint16 keyCode, quint64 modifiers)
{
    if (!canPress())
        return ActionFailure::unavailable(noPermissionMessage());
    const auto key = keysymForMacKeyCode(keyCode);
    if (!key)
        return ActionFailure::failed(failedMessage());

    QList<quint32> down;
    auto releaseAll = [&] {
        for (auto it = down.crbegin(); it != down.crend(); ++it)
            m_injector->keyUp(*it);
        down.clear();
        m_injector->flush();
    };

    for (const quint32 modifier : modifierKeysyms(modifiers)) {
        if (!m_injector->keyDown(modifier)) {
            releaseAll();
            return stepFailed();
        }
        down << modifier;
    }
    if (!m_injector->keyDown(*key)) {
        releaseAll();
        return stepFailed();
    }
    down << *key;
    while (!down.isEmpty()) {
        if (!m_injector->keyUp(down.constLast())) {
            releaseAll();
            return stepFailed();
        }
        down.removeLast();
    }
    if (!m_injector->flush())
        return stepFailed();
    return std::nullopt;
}

} // namespace brimtile
