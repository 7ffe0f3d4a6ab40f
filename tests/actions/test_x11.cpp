#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include "actions/actionrunner.h"
#include "actions/keypresser.h"
#include "actions/runnertestsupport.h"
#include "platform/fake/fakeclock.h"
#include "platform/linux/qtclipboard.h"
#include "platform/linux/xtestkeyinjector.h"
#include "platform/mackeymap.h"
#include "support/testsupport.h"

// Xlib's macros clash with Qt's names: last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

using namespace brimtile;
using namespace std::chrono_literals;

namespace {

// A small window of our own that has the keyboard focus and records the key
// events it gets, as another application would see them.
class KeyRecorder final {
public:
    KeyRecorder()
    {
        m_display = XOpenDisplay(nullptr);
        if (!m_display)
            return;
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 64, 64, 0, 0, 0);
        XSelectInput(m_display, m_window, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
        XMapWindow(m_display, m_window);
        XEvent event;
        do
            XNextEvent(m_display, &event);
        while (event.type != MapNotify);
        XSetInputFocus(m_display, m_window, RevertToParent, CurrentTime);
        XSync(m_display, False);
    }
    ~KeyRecorder()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    KeyRecorder(const KeyRecorder &) = delete;
    KeyRecorder &operator=(const KeyRecorder &) = delete;

    bool isOpen() const { return m_display != nullptr; }
    Display *display() const { return m_display; }
    Window window() const { return m_window; }

    // The events that arrived within a moment, as "down:<keysym name>".
    QStringList events()
    {
        QStringList seen;
        test::waitUntil(
            [&] {
                while (XPending(m_display)) {
                    XEvent event;
                    XNextEvent(m_display, &event);
                    if (event.type != KeyPress && event.type != KeyRelease)
                        continue;
                    const KeySym keysym = XLookupKeysym(&event.xkey, 0);
                    seen << QString::fromLatin1(event.type == KeyPress ? "down:" : "up:")
                                + QString::fromLatin1(XKeysymToString(keysym));
                }
                return false;
            },
            300ms);
        return seen;
    }

    // Whether any key is still held down on the server.
    bool anyKeyDown() const
    {
        char keys[32];
        XQueryKeymap(m_display, keys);
        for (char byte : keys) {
            if (byte)
                return true;
        }
        return false;
    }

private:
    Display *m_display = nullptr;
    Window m_window = 0;
};

class X11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsSet("BRIMTILE_NO_X11"))
            GTEST_SKIP() << "no X server: " << qgetenv("BRIMTILE_NO_X11").toStdString();
    }
};

struct ShortcutCase {
    const char *name;
    quint16 keyCode;
    quint64 modifiers;
    QStringList expected;
    bool ok;
};

TEST_F(X11, ShortcutsArriveAsKeyEventsAndLeaveNoKeyDown)
{
    const ShortcutCase cases[] = {
        {"letter", 0, 0, {"down:a", "up:a"}, true},
        {"shiftEscape", 53, kModifierShift, {"down:Shift_L", "down:Escape", "up:Escape", "up:Shift_L"}, true},
        {"commandOptionT", 17, kModifierCommand | kModifierOption,
         {"down:Alt_L", "down:Super_L", "down:t", "up:t", "up:Super_L", "up:Alt_L"}, true},
        {"controlF5", 96, kModifierControl, {"down:Control_L", "down:F5", "up:F5", "up:Control_L"}, true},
        {"keyNotOnThisKeyboard", 10, kModifierControl, {"down:Control_L", "up:Control_L"}, false},
    };
    KeyRecorder recorder;
    ASSERT_TRUE(recorder.isOpen());
    KeyPresser presser(std::make_shared<XTestKeyInjector>());
    ASSERT_TRUE(presser.canPress());
    for (const ShortcutCase &c : cases) {
        const ActionResult result = presser.press(c.keyCode, c.modifiers);
        EXPECT_EQ(!result, c.ok) << c.name << ": " << test::describe(result).toStdString();
        EXPECT_EQ(recorder.events(), c.expected) << c.name;
        EXPECT_FALSE(recorder.anyKeyDown()) << c.name;
    }
}

TEST_F(X11, ADisplayThatIsNotThereTakesNoKeys)
{
    XTestKeyInjector injector(":4711");
    EXPECT_FALSE(injector.isAvailable());
    KeyPresser presser(std::make_shared<XTestKeyInjector>(QByteArray(":4711")));
    const ActionResult result = presser.press(0, 0);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->kind, ActionFailure::Kind::Unavailable);
}

// Asks the X server for the clipboard's text, as another application would.
QByteArray clipboardAsSeenByAnotherClient(KeyRecorder &client)
{
    Display *dpy = client.display();
    const Atom clipboard = XInternAtom(dpy, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    const Atom property = XInternAtom(dpy, "BRIMTILE_TEST_PASTE", False);
    XSelectInput(dpy, client.window(), PropertyChangeMask);
    XConvertSelection(dpy, clipboard, utf8, property, client.window(), CurrentTime);
    XFlush(dpy);
    bool notified = false;
    test::waitUntil([&] {
        while (XPending(dpy)) {
            XEvent event;
            XNextEvent(dpy, &event);
            if (event.type == SelectionNotify)
                notified = event.xselection.property == property;
        }
        return notified;
    });
    if (!notified)
        return "<no answer>";
    Atom type;
    int format;
    unsigned long count, remaining;
    unsigned char *data = nullptr;
    XGetWindowProperty(dpy, client.window(), property, 0, 1 << 16, True, AnyPropertyType, &type, &format, &count,
                       &remaining, &data);
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(count));
    if (data)
        XFree(data);
    return text;
}

TEST_F(X11, CopiedTextIsOnTheDesktopClipboard)
{
    ActionRunner::Backends backends;
    backends.clipboard = std::make_shared<QtClipboard>();
    ActionRunner runner(std::move(backends));
    KeyRecorder other;
    ASSERT_TRUE(other.isOpen());
    for (const char *text : {"olá, mundo", "duas\nlinhas", "{\"json\":[1,2]}"}) {
        std::optional<ActionResult> result;
        runner.run(Action::Kind::copyText(QString::fromUtf8(text)), [&](ActionResult r) { result = r; });
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(test::describe(*result), QStringLiteral("ok")) << text;
        EXPECT_EQ(clipboardAsSeenByAnotherClient(other), QByteArray(text));
    }
}

} // namespace
