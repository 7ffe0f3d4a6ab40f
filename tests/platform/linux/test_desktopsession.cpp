// The session as the app reads it from the environment taken at its start.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <QElapsedTimer>

#include "base/environment.h"
#include "platform/desktopsession.h"
#include "support/testsupport.h"

using namespace brimtile;

namespace {

struct SessionCase {
    const char *type;    // XDG_SESSION_TYPE, or unset
    const char *display; // WAYLAND_DISPLAY, or unset
    const char *runtime; // XDG_RUNTIME_DIR, or unset
    bool wayland;
    const char *socket;
};

Environment environmentOf(const SessionCase &c)
{
    Environment environment = Environment().with(QStringLiteral("PATH"), QStringLiteral("/usr/bin"));
    if (c.type)
        environment = environment.with(QStringLiteral("XDG_SESSION_TYPE"), QString::fromLatin1(c.type));
    if (c.display)
        environment = environment.with(QStringLiteral("WAYLAND_DISPLAY"), QString::fromLatin1(c.display));
    if (c.runtime)
        environment = environment.with(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromLatin1(c.runtime));
    return environment;
}

TEST(DesktopSession, WaylandIsToldByTheSessionTypeOrTheDisplayAndItsSocketFoundUnderTheRuntimeFolder)
{
    const SessionCase cases[] = {
        {"wayland", nullptr, "/run/user/1000", true, "/run/user/1000/wayland-0"},
        {nullptr, "wayland-1", "/run/user/1000", true, "/run/user/1000/wayland-1"},
        {"x11", "", "/run/user/1000", false, "/run/user/1000/wayland-0"},
        {"tty", nullptr, nullptr, false, ""},
        {"wayland", "wayland-1", nullptr, true, ""},
        {nullptr, "/tmp/compositor/socket", nullptr, true, "/tmp/compositor/socket"},
    };
    for (const SessionCase &c : cases) {
        const auto session = makeDesktopSession(environmentOf(c));
        const QString label = QStringLiteral("%1/%2/%3").arg(QString::fromLatin1(c.type ? c.type : "-"),
                                                             QString::fromLatin1(c.display ? c.display : "-"),
                                                             QString::fromLatin1(c.runtime ? c.runtime : "-"));
        EXPECT_EQ(session->isWayland(), c.wayland) << qPrintable(label);
        EXPECT_EQ(session->waylandDisplaySocket(), QString::fromLatin1(c.socket)) << qPrintable(label);
    }
}

TEST(DesktopSession, ReadsOnlyTheEnvironmentItWasMadeWithAndHandsChildrenNoToken)
{
    const Environment start = Environment()
                                  .with(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("ubuntu:GNOME"))
                                  .with(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-3"))
                                  .with(QStringLiteral("XDG_RUNTIME_DIR"), QStringLiteral("/run/user/7"))
                                  .with(QString::fromLatin1(Environment::kActivationTokenVariable),
                                        QStringLiteral("launcher-token"));
    const auto session = makeDesktopSession(start);
    // The process's own environment says otherwise: it is not asked.
    const test::ScopedEnv desktop("XDG_CURRENT_DESKTOP", "KDE");
    const test::ScopedEnv display("WAYLAND_DISPLAY", "wayland-9");
    EXPECT_EQ(session->desktopNames(), (QStringList{QStringLiteral("ubuntu"), QStringLiteral("GNOME")}));
    EXPECT_EQ(session->waylandDisplaySocket(), QStringLiteral("/run/user/7/wayland-3"));
    EXPECT_EQ(session->childEnvironment(),
              start.without(QString::fromLatin1(Environment::kActivationTokenVariable)));
}

// The launcher's token moves from the process's environment into the session
// at start; a token is in the environment, where Qt's window system reads it,
// only while a window asks for the focus, and is spent by that request.
TEST(DesktopSession, ATokenIsInTheEnvironmentOnlyWhileAWindowAsksForTheFocus)
{
    std::unique_ptr<DesktopSession> session;
    {
        const test::ScopedEnv launcher(Environment::kActivationTokenVariable, "launcher-token");
        session = makeDesktopSession(Environment::inherited());
        EXPECT_FALSE(qEnvironmentVariableIsSet(Environment::kActivationTokenVariable));
    }
    EXPECT_EQ(session->activationToken(), QByteArray("launcher-token"));
    EXPECT_FALSE(session->childEnvironment().contains(QString::fromLatin1(Environment::kActivationTokenVariable)));

    session->setActivationToken("panel-token");
    EXPECT_FALSE(qEnvironmentVariableIsSet(Environment::kActivationTokenVariable));
    EXPECT_EQ(session->activationToken(), QByteArray("panel-token"));

    const auto askedWith = [&session] {
        QByteArray seen = "(not asked)";
        QObject window;
        session->spendActivationToken(&window, [&seen] { seen = qgetenv(Environment::kActivationTokenVariable); });
        return seen;
    };
    EXPECT_EQ(askedWith(), QByteArray("panel-token"));
    EXPECT_FALSE(qEnvironmentVariableIsSet(Environment::kActivationTokenVariable));
    EXPECT_TRUE(session->activationToken().isEmpty());
    EXPECT_EQ(askedWith(), QByteArray()) << "a token is spent once";

    // A dropped token reaches no window.
    session->setActivationToken("panel-token-2");
    session->setActivationToken({});
    EXPECT_EQ(askedWith(), QByteArray());
}

// Another thread reading the process's environment through the session, as
// libpulse does while it connects, until released, or for at most
// kLongest, so that a main thread that waits for it is seen to wait rather
// than hang the test.
class HeldEnvironment final {
public:
    static constexpr auto kLongest = std::chrono::seconds(5);

    explicit HeldEnvironment(const DesktopSession &session)
    {
        m_thread = std::thread([this, &session] {
            session.readProcessEnvironment([this] {
                std::unique_lock lock(m_mutex);
                m_holding = true;
                m_changed.notify_all();
                m_changed.wait_for(lock, kLongest, [this] { return m_released; });
            });
        });
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_holding; });
    }
    ~HeldEnvironment() { release(); }
    HeldEnvironment(const HeldEnvironment &) = delete;
    HeldEnvironment &operator=(const HeldEnvironment &) = delete;

    void release()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_released = true;
            m_changed.notify_all();
        }
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_holding = false;
    bool m_released = false;
    std::thread m_thread;
};

// Who asked for the focus, with which token, in order.
struct Asks {
    QStringList seen;

    std::function<void()> of(const QString &window)
    {
        return [this, window] {
            seen << window + QLatin1Char(':') + QString::fromLatin1(qgetenv(Environment::kActivationTokenVariable));
        };
    }
};

// Requests made while another thread reads the environment wait, without
// the main thread waiting: each is asked once the environment is free, in
// the order made, with the token it was made with; one whose window has gone
// meanwhile is dropped with its token, and one without a token keeps its turn.
TEST(DesktopSession, AWindowThatAsksWhileTheEnvironmentIsReadAsksInTurnOnceItIsFree)
{
    const auto session = makeDesktopSession(Environment(), std::chrono::seconds(30));
    Asks asks;
    QObject first;
    QObject third;
    QElapsedTimer took;
    took.start();
    {
        HeldEnvironment held(*session);
        session->setActivationToken("token-1");
        session->spendActivationToken(&first, asks.of(QStringLiteral("first")));
        {
            QObject gone;
            session->setActivationToken("token-2");
            session->spendActivationToken(&gone, asks.of(QStringLiteral("gone")));
        }
        session->spendActivationToken(&third, asks.of(QStringLiteral("third")));
        EXPECT_LT(took.elapsed(), 1000) << "the main thread waited for the reading thread";
        EXPECT_TRUE(session->activationToken().isEmpty()) << "the token was taken for its request";
        test::spin(std::chrono::milliseconds(100));
        EXPECT_TRUE(asks.seen.isEmpty()) << "asked while the environment was read";
        EXPECT_FALSE(qEnvironmentVariableIsSet(Environment::kActivationTokenVariable));
    }
    ASSERT_TRUE(test::waitUntil([&] { return asks.seen.size() >= 2; }));
    test::spin(std::chrono::milliseconds(50));
    EXPECT_EQ(asks.seen, (QStringList{QStringLiteral("first:token-1"), QStringLiteral("third:")}));
    EXPECT_FALSE(qEnvironmentVariableIsSet(Environment::kActivationTokenVariable));
}

// A read that goes on past the session's limit: the waiting window asks
// without its token, and the log says so; the next asks at once without
// one; once the environment is free again, windows get their tokens again.
TEST(DesktopSession, AWindowAsksWithoutItsTokenOnceTheEnvironmentHasBeenReadForTooLong)
{
    const auto limit = std::chrono::milliseconds(200);
    const auto session = makeDesktopSession(Environment(), limit);
    const test::CategoryLog log("marlo.brimtile.session");
    Asks asks;
    QObject window;
    const auto askWith = [&](const QByteArray &token) {
        session->setActivationToken(token);
        session->spendActivationToken(&window, asks.of(QStringLiteral("window")));
    };
    HeldEnvironment held(*session);
    QElapsedTimer took;
    took.start();
    askWith("token-1");
    EXPECT_TRUE(asks.seen.isEmpty());
    ASSERT_TRUE(test::waitUntil([&] { return !asks.seen.isEmpty(); }));
    EXPECT_GE(took.elapsed(), limit.count());
    EXPECT_EQ(log.count(QStringLiteral("a window asks for the focus without its activation token")), 1);

    askWith("token-2");
    EXPECT_EQ(asks.seen, (QStringList{QStringLiteral("window:"), QStringLiteral("window:")})) << "the next one waited";
    EXPECT_EQ(log.count(QStringLiteral("without its activation token")), 2);

    held.release();
    askWith("token-3");
    EXPECT_EQ(asks.seen.value(2), QStringLiteral("window:token-3"));
    EXPECT_FALSE(qEnvironmentVariableIsSet(Environment::kActivationTokenVariable));
}

} // namespace
