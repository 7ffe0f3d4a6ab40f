#pragma once

class QWindow;

namespace brimtile {

class DesktopSession;

// Shows window (out of the minimised state; a maximised window stays
// maximised), raises it and asks the desktop for the focus, once the window
// is on screen. On Wayland asking goes through the compositor's xdg-activation
// protocol, and the desktop decides: Qt hands it the token session holds
// (the launcher's, one a second start of the app passed on, or the one the
// panel gave before a click on the tray item), which the request spends, and
// the compositor lets the window in front;
// without one the compositor may refuse, and GNOME then shows its own
// notice that the app is ready. The session may have the request asked a
// moment later (while another thread reads the process's environment); a
// window hidden or gone by then asks nothing. A shown window is never hidden and shown
// again to force it forward. Without a session (not owned), Qt asks with
// whatever token it finds itself.
void bringToFront(QWindow &window, DesktopSession *session);

// Notes in the debug log each time the desktop minimises, maximises or
// restores window, under its title.
void logStateChanges(QWindow &window);

} // namespace brimtile
