/*
 * Switches the updater to running and signals only the first switch.
 */
#include "shell/updates.h"

namespace brimtile {

void Updates::start()
{
    if (m_running)
        return;
    m_running = true;
    Q_EMIT isRunningChanged();
}

} // namespace brimtile
