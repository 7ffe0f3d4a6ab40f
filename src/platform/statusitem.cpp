/*
 * Stores the item's state and then emits stateChanged(), but only when the new state differs.
 */
#include "platform/statusitem.h"

namespace brimtile {

StatusItem::StatusItem(QObject *parent)
    : QObject(parent)
{
}

StatusItem::~StatusItem() = default;

void StatusItem::setState(const State &state)
{
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

} // namespace brimtile
