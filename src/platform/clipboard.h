#pragma once

#include <QString>

namespace brimtile {

// The desktop's clipboard.
class Clipboard {
public:
    virtual ~Clipboard() = default;

    // Replaces the clipboard's content with plain text. True only when the
    // text really is on the clipboard afterwards (read back).
    virtual bool setText(const QString &text) = 0;

    // Whether text set here while the app is in the background can reach the
    // other apps at all. False where the desktop gives an app in the background no way to set the clipboard
    // that the focused app pastes from (GNOME on Wayland), however well the
    // read-back of setText may look.
    virtual bool reachesOtherApps() const { return true; }
};

} // namespace brimtile
