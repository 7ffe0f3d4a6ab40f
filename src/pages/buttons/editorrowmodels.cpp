/*
 * Backs two rows of the button editor: whether keys can be pressed, and which input the monitor is
 * on. The key model caches the presser's answer and refreshes it through check, which is reached
 * from the presser's signal, from a timer chain while the row is active, and after a request for
 * access. Its texts are worked out from that cached value, so they change together with
 * allowedChanged. The monitor model asks once on construction and signals when the answer arrives.
 */
#include "editorrowmodels.h"

#include "actions/keypresser.h"
#include "actions/monitorinput.h"
#include "base/clock.h"

namespace brimtile {

KeyAccessModel::KeyAccessModel(KeyPresser &presser, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_presser(presser)
    , m_clock(clock)
    , m_access(int(presser.access()))
    , m_canAsk(presser.canAsk())
{
    connect(&presser, &KeyPresser::accessChanged, this, &KeyAccessModel::check);
}

void KeyAccessModel::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    // Each switch on or off makes earlier polls stale. On gives 1, off 2, on again 3: a poll still
    // waiting with 1 returns without rescheduling, so just one chain runs.
    ++m_pollGeneration;
    if (active) {
        // Scheduled before check because check emits allowedChanged, and a handler may switch the
        // model off. The poll then already carries the old generation and dies; scheduled
        // afterwards it would take the new one and keep polling while inactive.
        schedulePoll();
        check();
    }
    Q_EMIT activeChanged();
}

void KeyAccessModel::schedulePoll()
{
    m_clock.schedule(kPollInterval, this, [this, generation = m_pollGeneration] {
        if (generation != m_pollGeneration)
            return;
        // The clock call is used as a one-shot, so each poll books the next, again before check
        // for the same reason as in setActive.
        schedulePoll();
        check();
    });
}

void KeyAccessModel::check()
{
    const int access = int(m_presser.access());
    const bool canAsk = m_presser.canAsk();
    // Both values are compared because canAsk can change while the access stays the same; an
    // unchanged answer emits nothing, which keeps the polling quiet for bindings.
    if (access == m_access && canAsk == m_canAsk)
        return;
    m_access = access;
    m_canAsk = canAsk;
    Q_EMIT allowedChanged();
}

void KeyAccessModel::requestAccess()
{
    m_presser.requestAccess();
    // Shows at once any state the request has already changed; a later answer comes in through
    // accessChanged or the next poll.
    check();
}

bool KeyAccessModel::isAllowed() const
{
    return KeyPresser::Access(m_access) == KeyPresser::Access::Allowed;
}

QString KeyAccessModel::state() const
{
    switch (KeyPresser::Access(m_access)) {
    case KeyPresser::Access::Allowed:
        return QStringLiteral("allowed");
    case KeyPresser::Access::NotAsked:
        return QStringLiteral("notAsked");
    case KeyPresser::Access::Asking:
        return QStringLiteral("asking");
    case KeyPresser::Access::Refused:
        return QStringLiteral("refused");
    // Leaves the switch so that the return below also covers a value outside the enum.
    case KeyPresser::Access::Impossible:
        break;
    }
    return QStringLiteral("impossible");
}

QString KeyAccessModel::subtitle() const
{
    switch (KeyPresser::Access(m_access)) {
    case KeyPresser::Access::Allowed:
        return tr("O Brimtile pode apertar os atalhos dos seus botões.");
    case KeyPresser::Access::NotAsked:
        return tr("O macOS só deixa um app apertar teclas com esta permissão. O Brimtile só aperta os atalhos dos "
                  "seus botões, quando você toca neles.");
    case KeyPresser::Access::Asking:
        return tr("O desktop está perguntando se o Brimtile pode controlar este computador. Responda na janela "
                  "que ele abriu.");
    case KeyPresser::Access::Refused:
        return tr("O controle remoto foi recusado, então o Brimtile não aperta os atalhos dos seus botões. Peça de "
                  "novo quando quiser.");
    case KeyPresser::Access::Impossible:
        break;
    }
    // Impossible has two explanations: a desktop that works by consent but offers none, or a
    // session that lacks the X11 route.
    if (m_presser.asksForConsent())
        return tr("Este desktop não deixa apps apertarem teclas, então o Brimtile não consegue apertar os atalhos "
                  "dos seus botões.");
    return tr("Esta sessão não deixa um app apertar teclas: é preciso uma tela X11 (ou Xwayland) com a extensão "
              "XTEST. O Brimtile só aperta os atalhos dos seus botões, quando você toca neles.");
}

QString KeyAccessModel::stateText() const
{
    switch (KeyPresser::Access(m_access)) {
    case KeyPresser::Access::Allowed:
        return tr("Liberada");
    case KeyPresser::Access::NotAsked:
        return QString();
    case KeyPresser::Access::Asking:
        return tr("Esperando resposta…");
    case KeyPresser::Access::Refused:
        return tr("Recusada");
    case KeyPresser::Access::Impossible:
        break;
    }
    return tr("Indisponível");
}

MonitorNowModel::MonitorNowModel(MonitorInput &monitor, QObject *parent)
    : QObject(parent)
{
    monitor.currentInputAsync(this, [this](std::optional<int> value) {
        m_now = value;
        m_hasAsked = true;
        Q_EMIT changed();
    });
}

QString MonitorNowModel::text() const
{
    // Named by the low byte, the part the toggle compares too (some monitors
    // set bits in the high byte).
    if (m_now)
        return MonitorInput::name(*m_now & 0xFF);
    // An empty m_now is ambiguous by itself: m_hasAsked separates a reply without a value from one
    // still awaited.
    return m_hasAsked ? tr("O monitor não respondeu") : tr("Perguntando ao monitor…");
}

} // namespace brimtile
