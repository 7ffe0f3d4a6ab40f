#include "platform/linux/xtestkeyinjector.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace brimtile {

namespace {

// Xlib's default error handler ends the process; a refused request must
// only fail the shortcut.
int ignoreXErrors(Display *, XErrorEvent *)
{
    return 0;
}

} // namespace

XTestKeyInjector::XTestKeyInjector(QByteArray displayName)
    : m_displayName(std::move(displayName))
{
}

XTestKeyInjector::~XTestKeyInjector()
{
    if (m_display)
        XCloseDisplay(m_display);
}

bool XTestKeyInjector::ensureDisplay()
{
    if (m_display)
        return m_hasXTest;
    const char *name = m_displayName.isEmpty() ? nullptr : m_displayName.constData();
    if (!name && qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    m_display = XOpenDisplay(name);
    if (!m_display)
        return false;
    XSetErrorHandler(ignoreXErrors);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    m_hasXTest = XTestQueryExtension(m_display, &eventBase, &errorBase, &major, &minor);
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
    const KeyCode code = XKeysymToKeycode(m_display, keysym);
    if (code == 0)
        return false;
    return XTestFakeKeyEvent(m_display, code, down ? True : False, CurrentTime) != 0;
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
    XSync(m_display, False);
    return true;
}

} // namespace brimtile
