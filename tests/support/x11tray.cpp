// The X11 system tray of the tests (see x11tray.h): apart from the tests
// because Xlib's macros clash with Qt's and moc's names.

#include "x11tray.h"

#include <set>
#include <string>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// An icon window may be gone before the tray looks at it: no reason to end
// the test.
int ignoreErrors(Display *, XErrorEvent *)
{
    // Returning at all is what matters: Xlib's default handler ends the process on a protocol
    // error. The handler holds for the whole process, not just for the tray's connection.
    return 0;
}

// Side in pixels of the tray's window and of the icons it embeds.
constexpr int kIconSide = 32;

} // namespace

// What the tray knows of the X server, kept here so that Xlib's types stay out of the header.
// Without a server display stays null and the other members keep their defaults, so isOwner() is
// false and both counts are 0.
struct X11SystemTray::Connection {
    Display *display = nullptr;
    Window window = 0;
    Atom opcode = 0;
    Atom colors = 0;
    bool owner = false;
    bool embed = false;
    int docked = 0;
    // A window that asks to dock twice is held once here, though docked goes up each time.
    std::set<Window> alive;
    // The newest icon that was still there when it docked. It is not reset when that window goes,
    // so it has to be looked up in alive before use.
    Window last = 0;
};

X11SystemTray::X11SystemTray()
    : X11SystemTray(Options{})
{
}

X11SystemTray::X11SystemTray(Options options)
    : m_x(std::make_unique<Connection>())
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return;
    m_x->display = display;
    m_x->embed = options.embed;
    XSetErrorHandler(ignoreErrors);
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    // Big enough to hold one icon; on screen when it embeds.
    m_x->window = XCreateSimpleWindow(display, root, 0, 0, kIconSide, kIconSide, 0, 0, 0x808080);
    if (m_x->embed)
        XMapWindow(display, m_x->window);
    // Needed by setForeground(), so it comes first. The colours are set before the selection is
    // taken, so a client that finds the tray finds them too.
    m_x->colors = XInternAtom(display, "_NET_SYSTEM_TRAY_COLORS", False);
    if (options.foreground)
        setForeground(*options.foreground);
    const Atom selection = XInternAtom(display, ("_NET_SYSTEM_TRAY_S" + std::to_string(screen)).c_str(), False);
    m_x->opcode = XInternAtom(display, "_NET_SYSTEM_TRAY_OPCODE", False);
    XSetSelectionOwner(display, selection, m_x->window, CurrentTime);
    // Asked back from the server, since XSetSelectionOwner() itself reports no outcome.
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

void X11SystemTray::setForeground(std::uint32_t rgb)
{
    if (!m_x->display)
        return;
    // Normal, error, warning and success colours, 16 bits a channel.
    long values[12] = {};
    // Repeats the byte to widen it to 16 bits: 0x80 becomes 0x8080 and 0xff becomes 0xffff. The
    // values are longs because Xlib takes format 32 data as longs, even where those have 64 bits.
    const auto channel = [](std::uint32_t value) { return static_cast<long>((value & 0xff) * 0x101); };
    // All four colours get the same value: 0x336699 gives 0x3333, 0x6666, 0x9999 four times.
    for (int i = 0; i < 12; i += 3) {
        values[i] = channel(rgb >> 16);
        values[i + 1] = channel(rgb >> 8);
        values[i + 2] = channel(rgb);
    }
    XChangeProperty(m_x->display, m_x->window, m_x->colors, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(values), 12);
    XSync(m_x->display, False);
}

void X11SystemTray::poll()
{
    Display *display = m_x->display;
    if (!display)
        return;
    // XPending() does not wait for events, so poll() returns once the queue is empty.
    while (XPending(display) > 0) {
        XEvent event{};
        XNextEvent(display, &event);
        if (event.type == ClientMessage && event.xclient.message_type == m_x->opcode
            && event.xclient.data.l[1] == 0 /* SYSTEM_TRAY_REQUEST_DOCK */) {
            const auto icon = static_cast<Window>(event.xclient.data.l[2]);
            ++m_x->docked;
            // Told when the icon's window goes; one gone already (its app
            // made it anew meanwhile) is not there to count.
            XSelectInput(display, icon, StructureNotifyMask);
            // Looked up after XSelectInput(), which leaves no gap: a window gone before fails
            // here, and one that goes later sends DestroyNotify.
            XWindowAttributes attributes{};
            if (!XGetWindowAttributes(display, icon, &attributes))
                continue;
            m_x->alive.insert(icon);
            m_x->last = icon;
            if (m_x->embed) {
                // Each icon goes to the same corner at the same size, so the newest lies over
                // earlier ones.
                XReparentWindow(display, icon, m_x->window, 0, 0);
                XResizeWindow(display, icon, kIconSide, kIconSide);
                XMapWindow(display, icon);
            }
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

// Counts the pixels of the newest icon that have exactly this colour; -1 means there was no icon
// to read, 0 that none matched. It does not call poll(), so it knows only of icons that an earlier
// poll() took in.
int X11SystemTray::iconPixelsOf(std::uint32_t rgb)
{
    Display *display = m_x->display;
    if (!display || !m_x->alive.count(m_x->last))
        return -1;
    XWindowAttributes attributes{};
    // XGetImage() fails on a window that is not viewable, so that is ruled out first.
    if (!XGetWindowAttributes(display, m_x->last, &attributes) || attributes.map_state != IsViewable)
        return -1;
    XImage *image = XGetImage(display, m_x->last, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image)
        return -1;
    int count = 0;
    for (int y = 0; y < image->height; ++y) {
        // The mask drops bits above the 24 of the colour, such as alpha; rgb must have none set
        // there to match.
        for (int x = 0; x < image->width; ++x)
            count += (XGetPixel(image, x, y) & 0xffffff) == rgb;
    }
    XDestroyImage(image);
    return count;
}
