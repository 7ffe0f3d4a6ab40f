#include "actions/keepawake.h"

#include "base/translations.h"

namespace brimtile {

QString KeepAwake::defaultReason()
{
    return Translations::localized(QStringLiteral("Brimtile: Manter acordado"));
}

KeepAwake::KeepAwake(std::shared_ptr<IdleInhibitor> inhibitor, QString reason, QObject *parent)
    : QObject(parent)
    , m_inhibitor(std::move(inhibitor))
    , m_reason(std::move(reason))
{
}

bool KeepAwake::setActive(bool on)
{
    if (on == m_active)
        return true;
    if (!m_inhibitor)
        return false;
    if (on) {
        const auto cookie = m_inhibitor->inhibit(m_reason);
        if (!cookie)
            return false;
        m_assertion = *cookie;
    } else {
        if (m_inhibitor->release(m_assertion) == IdleInhibitor::Release::Refused)
            return false;
        m_assertion = 0;
    }
    m_active = on;
    Q_EMIT isActiveChanged();
    return true;
}

} // namespace brimtile
