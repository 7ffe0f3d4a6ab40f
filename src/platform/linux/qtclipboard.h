#pragma once

#include "platform/clipboard.h"

namespace brimtile {

// The clipboard of the running Qt GUI application. Without a GUI
// application, or on a platform without a real display (offscreen,
// minimal), nothing can be copied.
//
// On a Wayland session Qt's read-back only shows the app's own offer: the
// desktop takes a clipboard only from the app that has the focus, and an app
// under Xwayland fares no better on GNOME. The deck's copy button runs in the
// background, so the app's one clipboard is made with reachesOtherApps false
// there; the windows, which have the focus when they copy, set text on it
// without asking.
class QtClipboard final : public Clipboard {
public:
    explicit QtClipboard(bool reachesOtherApps = true)
        : m_reachesOtherApps(reachesOtherApps)
    {
    }

    bool setText(const QString &text) override;
    bool reachesOtherApps() const override { return m_reachesOtherApps; }

private:
    bool m_reachesOtherApps;
};

} // namespace brimtile
