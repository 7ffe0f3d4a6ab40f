#include "platform/statusitem.h"

namespace brimtile {

StatusItem::StatusItem(QObject *parent)
    : QObject(parent)
{
}

StatusItem::~StatusItem() = default;

void StatusItem::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    Q_EMIT shownChanged(shown);
}

void StatusItem::setServicePresent(bool present)
{
    if (present == m_servicePresent)
        return;
    m_servicePresent = present;
    Q_EMIT servicePresenceChanged(present);
}

void StatusItem::settle()
{
    if (m_settled)
        return;
    m_settled = true;
    Q_EMIT settled();
}

} // namespace brimtile
