#include "editorrowmodels.h"

#include "actions/keypresser.h"
#include "actions/monitorinput.h"

namespace brimtile {

KeyAccessModel::KeyAccessModel(KeyPresser &presser, QObject *parent)
    : QObject(parent)
    , m_presser(presser)
    , m_allowed(presser.canPress())
{
    m_timer.setInterval(kPollInterval);
    connect(&m_timer, &QTimer::timeout, this, &KeyAccessModel::check);
}

void KeyAccessModel::setActive(bool active)
{
    if (active == isActive())
        return;
    if (active) {
        m_timer.start();
        check();
    } else {
        m_timer.stop();
    }
    Q_EMIT activeChanged();
}

void KeyAccessModel::check()
{
    const bool allowed = m_presser.canPress();
    if (allowed == m_allowed)
        return;
    m_allowed = allowed;
    Q_EMIT allowedChanged();
}

QString KeyAccessModel::subtitle() const
{
    if (m_allowed)
        return tr("O Brimtile pode apertar os atalhos dos seus botões.");
    return tr("Esta sessão não deixa um app apertar teclas: é preciso uma tela X11 (ou Xwayland) com a extensão "
              "XTEST. O Brimtile só aperta os atalhos dos seus botões, quando você toca neles.");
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
    return m_hasAsked ? tr("O monitor não respondeu") : tr("Perguntando ao monitor…");
}

} // namespace brimtile
