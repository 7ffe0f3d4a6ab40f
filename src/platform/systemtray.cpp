/*
 * Holds the last state a tray backend set and signals when a new one differs; the absent tray
 * settles its state in its constructor, before a receiver can be connected.
 */
#include "platform/systemtray.h"

namespace brimtile {

SystemTray::SystemTray(QObject *parent)
    : QObject(parent)
{
}

SystemTray::~SystemTray() = default;

void SystemTray::setState(const State &state)
{
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

namespace {

class AbsentSystemTray final : public SystemTray {
public:
    AbsentSystemTray() { setState({false, false, std::nullopt}); }
};

} // namespace

std::unique_ptr<SystemTray> makeAbsentSystemTray()
{
    return std::make_unique<AbsentSystemTray>();
}

} // namespace brimtile
