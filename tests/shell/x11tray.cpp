// The X11 system tray of the tests (see x11tray.h): apart from the tests
// because Xlib's macros clash with Qt's and moc's names.

#include "x11tray.h"

#include <set>
#include <string>

#include <X11/Xlib.h>

namespace {

// An icon window may be gone before the tray looks at it: no reason to end
// the test.
int ignoreErrors(Display *, XErrorEvent *)
{
    return 0;
}

} // namespace

struct X11SystemTray::Connection {
    Display *display = nullptr;
    Window window = 0;
    Atom opcode = 0;
    bool owner = false;
    int docked = 0;
    std::set<Window> alive;
};

X11SystemTray::X11SystemTray()
    : m_x(std::make_unique<Connection>())
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return;
    m_x->display = display;
    XSetErrorHandler(ignoreErrors);
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    m_x->window = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    const Atom selection = XInternAtom(display, ("_NET_SYSTEM_TRAY_S" + std::to_string(screen)).c_str(), False);
    m_x->opcode = XInternAtom(display, "_NET_SYSTEM_TRAY_OPCODE", False);
    XSetSelectionOwner(display, selection, m_x->window, CurrentTime);
    m_x->owner = XGetSelectionOwner(display, selection) == m_x->window;
    // The tray manager's announcement, for clients already waiting (ICCCM
    // 2.8 MANAGER).
    XEvent manager{};
    manager.xclient.type = ClientMessage;
    manager.xclient.window = root;
    manager.xclient.message_type = XInternAtom(display, "MANAGER", False);
    manager.xclient.format = 32;
    manager.xclient.data.l[0] = CurrentTime;
    manager.xclient.data.l[1] = static_cast<long>(selection);
    manager.xclient.data.l[2] = static_cast<long>(m_x->window);
    XSendEvent(display, root, False, StructureNotifyMask, &manager);
    XSync(display, False);
}

X11SystemTray::~X11SystemTray()
{
    if (m_x->display) {
        XDestroyWindow(m_x->display, m_x->window);
        XCloseDisplay(m_x->display);
    }
}

bool X11SystemTray::isOwner() const
{
    return m_x->owner;
}

void X11SystemTray::poll()
{
    Display *display = m_x->display;
    if (!display)
        return;
    while (XPending(display) > 0) {
        XEvent event{};
        XNextEvent(display, &event);
        if (event.type == ClientMessage && event.xclient.message_type == m_x->opcode
            && event.xclient.data.l[1] == 0 /* SYSTEM_TRAY_REQUEST_DOCK */) {
            const auto icon = static_cast<Window>(event.xclient.data.l[2]);
            ++m_x->docked;
            m_x->alive.insert(icon);
            // Told when the icon's window goes.
            XSelectInput(display, icon, StructureNotifyMask);
            XSync(display, False);
        } else if (event.type == DestroyNotify) {
            m_x->alive.erase(event.xdestroywindow.window);
        }
    }
}

int X11SystemTray::docked() const
{
    return m_x->docked;
}

int X11SystemTray::alive() const
{
    return static_cast<int>(m_x->alive.size());
}
