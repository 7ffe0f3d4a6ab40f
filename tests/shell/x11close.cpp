// Closing and minimising a window the way a window manager does, for the
// X11 tests of the app: apart from the tests because Xlib's macros clash
// with Qt's and moc's names.

#include <QGuiApplication>
#include <QString>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// The test's X connection and the window of that X id; false when there is
// no connection or the id is not a number.
bool reach(const QString &windowID, Display **display, Window *window)
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    *display = x11 ? x11->display() : nullptr;
    bool ok = false;
    *window = windowID.toULong(&ok);
    return *display && ok;
}

} // namespace

bool askWindowToClose(const QString &windowID)
{
    Display *display = nullptr;
    Window window = 0;
    if (!reach(windowID, &display, &window))
        return false;
    // The WM_DELETE_WINDOW message of the window's protocols.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
    XFlush(display);
    return sent;
}

bool minimiseWindow(const QString &windowID)
{
    Display *display = nullptr;
    Window window = 0;
    if (!reach(windowID, &display, &window))
        return false;
    // What a window manager does to iconify a window: unmap it and mark it
    // iconic in its WM_STATE (ICCCM 4.1.3.1: state, icon window).
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    const long state[2] = {IconicState, None};
    XUnmapWindow(display, window);
    XChangeProperty(display, window, wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(state), 2);
    XFlush(display);
    return true;
}
