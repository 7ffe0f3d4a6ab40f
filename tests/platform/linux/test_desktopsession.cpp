// The session as the app reads it from the environment taken at its start.
#include <gtest/gtest.h>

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
        session->spendActivationToken([&seen] { seen = qgetenv(Environment::kActivationTokenVariable); });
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

} // namespace
