#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>

#include "actions/actionrunner.h"
#include "base/clock.h"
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
    // displayName empty: DISPLAY.
    explicit KeyRecorder(const QByteArray &displayName = {})
    {
        m_display = XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData());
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
        BRIMTILE_SKIP_WITHOUT_X11();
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
    FakeClock clock;
    KeyPresser presser(std::make_shared<XTestKeyInjector>(), nullptr, clock);
    ASSERT_TRUE(presser.canPress());
    for (const ShortcutCase &c : cases) {
        const ActionResult result = test::pressKeys(presser, c.keyCode, c.modifiers);
        EXPECT_EQ(!result, c.ok) << c.name << ": " << test::describe(result).toStdString();
        EXPECT_EQ(recorder.events(), c.expected) << c.name;
        EXPECT_FALSE(recorder.anyKeyDown()) << c.name;
    }
}

TEST_F(X11, ADisplayThatIsNotThereTakesNoKeys)
{
    XTestKeyInjector injector(":4711");
    EXPECT_FALSE(injector.isAvailable());
    FakeClock clock;
    KeyPresser presser(std::make_shared<XTestKeyInjector>(QByteArray(":4711")), nullptr, clock);
    const ActionResult result = test::pressKeys(presser, 0, 0);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->kind, ActionFailure::Kind::Unavailable);
}

// An Xvfb of the test's own that can be stopped and started again on the
// same display, as when an X server or Xwayland restarts.
// An X server that the test stops and starts again on the same display.
// The display number is the test's own from the first start to the end:
// it holds the number's lock file itself, as a running server does, so that
// no other X server (another test's, started meanwhile) takes the number
// while this one is stopped; the server itself then runs without locking.
class RestartableXServer final {
public:
    ~RestartableXServer()
    {
        stop();
        if (!m_lockFile.isEmpty())
            ::unlink(m_lockFile.constData());
    }

    bool start()
    {
        if (m_display.isEmpty() && !reserveDisplay())
            return false;
        // No reset when the last client leaves: a client connecting during
        // one would be dropped.
        m_server.setStandardErrorFile(QProcess::nullDevice());
        m_server.start(QStringLiteral("Xvfb"),
                       {QString::fromLatin1(m_display), QStringLiteral("-nolock"), QStringLiteral("-noreset"),
                        QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("640x480x24")});
        if (!m_server.waitForStarted(5000))
            return false;
        return test::waitUntil(
            [&] {
                Display *probe = XOpenDisplay(m_display.constData());
                if (probe)
                    XCloseDisplay(probe);
                return probe != nullptr || m_server.state() == QProcess::NotRunning;
            },
            std::chrono::seconds(15))
            && m_server.state() == QProcess::Running;
    }

    void stop()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
        m_server.waitForFinished(2000);
    }

    const QByteArray &display() const { return m_display; }

private:
    // Takes the first free display number from 100 on, by its lock file,
    // with this process's id in it as X servers write theirs.
    bool reserveDisplay()
    {
        for (int number = 100; number < 400; ++number) {
            const QByteArray lock = "/tmp/.X" + QByteArray::number(number) + "-lock";
            const int fd = ::open(lock.constData(), O_WRONLY | O_CREAT | O_EXCL, 0444);
            if (fd < 0)
                continue;
            const QByteArray pid = QByteArray::number(qint64(::getpid())).rightJustified(10, ' ') + '\n';
            const bool written = ::write(fd, pid.constData(), size_t(pid.size())) == pid.size();
            ::close(fd);
            if (!written) {
                ::unlink(lock.constData());
                return false;
            }
            m_lockFile = lock;
            m_display = ":" + QByteArray::number(number);
            return true;
        }
        return false;
    }

    QProcess m_server;
    QByteArray m_display;
    QByteArray m_lockFile;
};

TEST_F(X11, ALostDisplayAnswersUnavailableAndConnectsAgainOnNextUse)
{
    RestartableXServer server;
    ASSERT_TRUE(server.start());
    DesktopServices backends;
    backends.keys = std::make_shared<XTestKeyInjector>(server.display());
    SystemClock clock;
    test::RunnerOver over(std::move(backends), clock);
    ActionRunner &runner = over.runner;
    const Action::Kind shortcut = Action::Kind::shortcut(0, kModifierShift, QStringLiteral("⇧A"));
    auto press = [&] {
        std::optional<ActionResult> result;
        runner.run(shortcut, [&](ActionResult r) { result = r; });
        EXPECT_TRUE(result.has_value());
        return test::describe(result.value_or(ActionFailure::failed(QStringLiteral("no answer"))));
    };
    {
        KeyRecorder recorder(server.display());
        ASSERT_TRUE(recorder.isOpen()) << server.display().toStdString();
        EXPECT_EQ(press(), QStringLiteral("ok"));
        EXPECT_EQ(recorder.events(), (QStringList{"down:Shift_L", "down:a", "up:a", "up:Shift_L"}));
    }

    // Xlib's own handling would end this test program here.
    server.stop();
    EXPECT_EQ(press(), QStringLiteral("unavailable: ") + KeyPresser::noPermissionMessage());
    EXPECT_EQ(press(), QStringLiteral("unavailable: ") + KeyPresser::noPermissionMessage());

    ASSERT_TRUE(server.start());
    KeyRecorder recorder(server.display());
    ASSERT_TRUE(recorder.isOpen());
    EXPECT_EQ(press(), QStringLiteral("ok"));
    EXPECT_EQ(recorder.events(), (QStringList{"down:Shift_L", "down:a", "up:a", "up:Shift_L"}));
    EXPECT_FALSE(recorder.anyKeyDown());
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
    DesktopServices backends;
    backends.clipboard = std::make_shared<QtClipboard>();
    SystemClock clock;
    test::RunnerOver over(std::move(backends), clock);
    ActionRunner &runner = over.runner;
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
