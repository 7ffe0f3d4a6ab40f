#pragma once

#include <optional>

#include "platform/systemtray.h"

namespace brimtile {

// An X11 system tray a test starts and stops. Asking until the test answers.
class FakeSystemTray final : public SystemTray {
public:
    void answer(bool present, std::optional<quint32> foreground = std::nullopt)
    {
        setState({false, present, present ? foreground : std::nullopt});
    }
    using SystemTray::setState;
};

} // namespace brimtile
