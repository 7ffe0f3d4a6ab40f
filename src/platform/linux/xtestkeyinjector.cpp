#include "platform/linux/xtestkeyinjector.h"

#include <csignal>
#include <ctime>
#include <mutex>
#include <set>

#include <pthread.h>

#include <QLoggingCategory>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace brimtile {

Q_LOGGING_CATEGORY(lcXTest, "marlo.brimtile.xtest")

namespace {

// Xlib's default error handler ends the process; a refused request must
// only fail the shortcut.
int ignoreXErrors(Display *, XErrorEvent *)
{
    return 0;
}

// Xlib's I/O error handlers are process-wide: the handler installed here
// lets a lost connection of an injector pass (its own exit handler drops
// it) and hands every other display to the handler that was there before
// (Xlib's or the toolkit's), which may end the process as usual.
struct IOErrorHandlers {
    std::mutex lock;
    std::set<Display *> injectorDisplays;
    XIOErrorHandler previous = nullptr;
    bool installed = false;
};

IOErrorHandlers &ioErrorHandlers()
{
    static IOErrorHandlers handlers;
    return handlers;
}

int onIOError(Display *display)
{
    IOErrorHandlers &handlers = ioErrorHandlers();
    XIOErrorHandler previous = nullptr;
    {
        std::lock_guard guard(handlers.lock);
        if (handlers.injectorDisplays.count(display))
            return 0;
        previous = handlers.previous;
    }
    return previous ? previous(display) : 0;
}

void adoptDisplay(Display *display)
{
    IOErrorHandlers &handlers = ioErrorHandlers();
    std::lock_guard guard(handlers.lock);
    handlers.injectorDisplays.insert(display);
    if (!handlers.installed) {
        handlers.previous = XSetIOErrorHandler(onIOError);
        handlers.installed = true;
    }
}

void releaseDisplay(Display *display)
{
    IOErrorHandlers &handlers = ioErrorHandlers();
    std::lock_guard guard(handlers.lock);
    handlers.injectorDisplays.erase(display);
}

// Writing to a connection the X server has closed raises SIGPIPE, which
// would end the process: held back for the length of one call, and a
// SIGPIPE raised meanwhile is taken off the thread.
class NoBrokenPipeSignal final {
public:
    NoBrokenPipeSignal()
    {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        m_alreadyPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe, &m_previous);
    }
    ~NoBrokenPipeSignal()
    {
        if (!m_alreadyPending) {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            const timespec now{0, 0};
            while (sigtimedwait(&pipe, nullptr, &now) == SIGPIPE) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    NoBrokenPipeSignal(const NoBrokenPipeSignal &) = delete;
    NoBrokenPipeSignal &operator=(const NoBrokenPipeSignal &) = delete;

private:
    sigset_t m_previous;
    bool m_alreadyPending = false;
};

} // namespace

XTestKeyInjector::XTestKeyInjector(QByteArray displayName)
    : m_displayName(std::move(displayName))
{
}

XTestKeyInjector::~XTestKeyInjector()
{
    closeDisplay();
}

void XTestKeyInjector::onConnectionLost(Display *, void *injector)
{
    // Returning, instead of Xlib's exit, leaves the connection unusable but
    // the process running.
    static_cast<XTestKeyInjector *>(injector)->m_lost = true;
}

void XTestKeyInjector::closeDisplay()
{
    if (!m_display)
        return;
    {
        NoBrokenPipeSignal noSignal;
        XCloseDisplay(m_display);
    }
    releaseDisplay(m_display);
    m_display = nullptr;
    m_hasXTest = false;
    m_lost = false;
}

bool XTestKeyInjector::stillConnected()
{
    if (!m_lost)
        return true;
    qCWarning(lcXTest) << "the connection to the X display was lost; connecting again on next use";
    closeDisplay();
    return false;
}

bool XTestKeyInjector::ensureDisplay()
{
    if (m_display)
        return m_hasXTest;
    const char *name = m_displayName.isEmpty() ? nullptr : m_displayName.constData();
    if (!name && qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    NoBrokenPipeSignal noSignal;
    m_display = XOpenDisplay(name);
    if (!m_display)
        return false;
    adoptDisplay(m_display);
    XSetIOErrorExitHandler(m_display, &XTestKeyInjector::onConnectionLost, this);
    XSetErrorHandler(ignoreXErrors);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    m_hasXTest = XTestQueryExtension(m_display, &eventBase, &errorBase, &major, &minor);
    if (!stillConnected())
        return false;
    return m_hasXTest;
}

bool XTestKeyInjector::isAvailable()
{
    return ensureDisplay();
}

bool XTestKeyInjector::send(quint32 keysym, bool down)
{
    if (!ensureDisplay())
        return false;
    NoBrokenPipeSignal noSignal;
    const KeyCode code = keycodeFor(keysym);
    const bool sent = code != 0 && XTestFakeKeyEvent(m_display, code, down ? True : False, CurrentTime) != 0;
    return stillConnected() && sent;
}

quint8 XTestKeyInjector::keycodeFor(quint32 keysym)
{
    // Read from the server's keyboard map each time (it may change), with the
    // core request: unlike XKeysymToKeycode, whose keyboard description is
    // left half made when the connection breaks while it is being read,
    // this one simply fails.
    int first = 0, last = 0;
    XDisplayKeycodes(m_display, &first, &last);
    int perKeycode = 0;
    KeySym *map = XGetKeyboardMapping(m_display, KeyCode(first), last - first + 1, &perKeycode);
    if (!map)
        return 0;
    KeyCode found = 0;
    // The first column first, as XKeysymToKeycode does: the key without
    // Shift wins.
    for (int column = 0; column < perKeycode && !found; ++column) {
        for (int code = first; code <= last; ++code) {
            if (map[(code - first) * perKeycode + column] == keysym) {
                found = KeyCode(code);
                break;
            }
        }
    }
    XFree(map);
    return found;
}

bool XTestKeyInjector::keyDown(quint32 keysym)
{
    return send(keysym, true);
}

bool XTestKeyInjector::keyUp(quint32 keysym)
{
    return send(keysym, false);
}

bool XTestKeyInjector::flush()
{
    if (!ensureDisplay())
        return false;
    NoBrokenPipeSignal noSignal;
    XSync(m_display, False);
    return stillConnected();
}

} // namespace brimtile
