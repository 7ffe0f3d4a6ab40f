#pragma once

class QWindow;

namespace brimtile {

// Shows window (out of the minimised state; a maximised window stays
// maximised), raises it and asks for the focus, as far as the desktop
// allows. On Wayland an app may take the focus only with a token from its own
// input (xdg-activation), which an app in the background (a tray click, a
// pairing request from the network) does not have, so asking does nothing
// there; a window that is already shown then is mapped anew, which desktops
// like GNOME treat as a new window and bring forward.
void bringToFront(QWindow &window);

// Notes in the debug log each time the desktop minimises, maximises or
// restores window, under its title.
void logStateChanges(QWindow &window);

} // namespace brimtile
