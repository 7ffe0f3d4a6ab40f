#pragma once

#include "platform/clipboard.h"

namespace brimtile {

// The clipboard of the running Qt GUI application. Without a GUI
// application, or on a platform without a real display (offscreen,
// minimal), nothing can be copied. On X11 the app may set it at any time;
// on Wayland only while one of its windows has the focus (see
// DataControlClipboard for copies from the background there).
class QtClipboard final : public Clipboard {
public:
    bool setText(const QString &text) override;
};

} // namespace brimtile
