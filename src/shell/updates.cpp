#include "shell/updates.h"

namespace brimtile {

Updates &Updates::shared()
{
    static Updates *instance = new Updates;
    return *instance;
}

void Updates::start()
{
    if (m_running)
        return;
    m_running = true;
    Q_EMIT isRunningChanged();
}

} // namespace brimtile
