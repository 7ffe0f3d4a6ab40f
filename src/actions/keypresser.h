#pragma once

#include <memory>

#include "actions/actionfailure.h"
#include "platform/keyinjector.h"

namespace brimtile {

// Presses one stored keyboard shortcut: a virtual key code with modifier
// flags. The modifier keys go down first (Control, Alt, Shift, Super), then
// the key goes down and up, then the modifiers come up in reverse order.
// Whatever is down when a step fails is released, in reverse order.
class KeyPresser final {
public:
    explicit KeyPresser(std::shared_ptr<KeyInjector> injector);

    // Whether shortcuts can be pressed here (a display that takes keys).
    bool canPress();
    // Nothing to ask for here: a display either takes synthetic keys or not.
    void requestAccess() {}

    ActionResult press(quint16 keyCode, quint64 modifiers);

    static QString noPermissionMessage();
    static QString failedMessage();

private:
    // The failure of a step that the injector refused.
    ActionFailure stepFailed();

    std::shared_ptr<KeyInjector> m_injector;
};

} // namespace brimtile
