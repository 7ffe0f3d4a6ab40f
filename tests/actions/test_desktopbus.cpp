/*
 * Runs the D-Bus media player and idle inhibition code against real message traffic on a private
 * session bus. Each test gets a new bus, most start helper services on it with startServices, and
 * the code under test talks to them through its own connection. Results arrive through callbacks,
 * so the tests wait for them, and then look at the lines the services print to see which calls
 * reached them. Services have to be started before the call that needs them.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "actions/actionrunner.h"
#include "base/clock.h"
#include "actions/keepawake.h"
#include "actions/privatebus.h"
#include "actions/runnertestsupport.h"
#include "platform/fake/fakeaudiooutput.h"
#include "platform/fake/fakekeyinjector.h"
#include "platform/linux/dbusidleinhibitor.h"
#include "platform/linux/mprisplayers.h"
#include "support/testsupport.h"

using namespace brimtile;

namespace {

class DesktopBus : public ::testing::Test {
protected:
    // Where no private bus can be started, the test is skipped with the reason instead of failing.
    void SetUp() override
    {
        bus = std::make_unique<test::PrivateBus>();
        if (!bus->problem().isEmpty())
            BRIMTILE_SKIP() << "no private session bus: " << bus->problem().toStdString();
    }

    // Turns the callback into a return value. If no answer comes in time, the expectation records
    // a failure and Failed is returned, so the caller always has an outcome to compare.
    MediaPlayers::Outcome send(MprisPlayers &players, MediaPlayers::Command command)
    {
        std::optional<MediaPlayers::Outcome> outcome;
        players.send(command, [&](MediaPlayers::Outcome o) { outcome = o; });
        EXPECT_TRUE(test::waitUntil([&] { return outcome.has_value(); }));
        return outcome.value_or(MediaPlayers::Outcome::Failed);
    }

    std::unique_ptr<test::PrivateBus> bus;
};

// Players are written as name:status, with an optional :refuse for one that answers with an error.
// The expected lines are the full output of the services, so an empty list means that no player
// was called.
struct PlayerCase {
    const char *name;
    QStringList players;
    MediaPlayers::Command command;
    MediaPlayers::Outcome expected;
    QStringList expectedLines;
};

TEST_F(DesktopBus, MprisCommandsGoToThePlayingPlayerElseTheFirst)
{
    using C = MediaPlayers::Command;
    using O = MediaPlayers::Outcome;
    // A playing player wins over its position in the list. With none playing, the first by name is
    // taken, not the first started: alpha is chosen although zeta is listed before it. A refused
    // command still reaches the player, so its line is expected along with Failed.
    const PlayerCase cases[] = {
        {"playingWins", {"alpha:Paused", "beta:Playing"}, C::PlayPause, O::Sent, {"beta PlayPause"}},
        {"firstByName", {"zeta:Stopped", "alpha:Paused"}, C::Next, O::Sent, {"alpha Next"}},
        {"onlyOne", {"solo:Stopped"}, C::Previous, O::Sent, {"solo Previous"}},
        {"refusing", {"grumpy:Playing:refuse"}, C::Next, O::Failed, {"grumpy Next"}},
        {"none", {}, C::PlayPause, O::NoPlayer, {}},
    };
    for (const PlayerCase &c : cases) {
        QStringList arguments;
        for (const QString &player : c.players)
            arguments << QStringLiteral("--player") << player;
        ASSERT_TRUE(bus->startServices(arguments)) << c.name;
        MprisPlayers players(bus->connect());
        EXPECT_EQ(send(players, c.command), c.expected) << c.name;
        // The services may print after the reply has arrived, so each line is awaited before the
        // full output is compared. That comparison then catches a command that also went to
        // another player.
        for (const QString &line : c.expectedLines)
            EXPECT_TRUE(bus->waitForLine(line)) << c.name << ": " << line.toStdString();
        EXPECT_EQ(bus->serviceLines(), c.expectedLines) << c.name;
    }
}

TEST_F(DesktopBus, MediaButtonsReachThePlayerThroughTheRunner)
{
    ASSERT_TRUE(bus->startServices({QStringLiteral("--player"), QStringLiteral("deck:Playing")}));
    DesktopServices backends;
    backends.players = std::make_shared<MprisPlayers>(bus->connect());
    // The players are real here, while keys and audio are fakes, so running the action does not
    // touch the machine's keyboard or sound.
    backends.keys = std::make_shared<FakeKeyInjector>();
    backends.audio = std::make_shared<FakeAudioOutput>();
    SystemClock clock;
    test::RunnerOver over(std::move(backends), clock);
    std::optional<ActionResult> result;
    over.runner.run(Action::Kind::media(QStringLiteral("next")), [&](ActionResult r) { result = r; });
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(test::describe(*result), QStringLiteral("ok"));
    EXPECT_TRUE(bus->waitForLine(QStringLiteral("deck Next")));
}

TEST_F(DesktopBus, ADisconnectedBusHasNoPlayer)
{
    // Qt gives an unconnected connection for a name it does not know. That must count as having no
    // player, not as a failed command.
    MprisPlayers players(QDBusConnection(QStringLiteral("never-connected")));
    EXPECT_EQ(send(players, MediaPlayers::Command::PlayPause), MediaPlayers::Outcome::NoPlayer);
}

TEST_F(DesktopBus, KeepAwakeHoldsAScreenSaverInhibition)
{
    ASSERT_TRUE(bus->startServices({QStringLiteral("--screensaver")}));
    // The second connection stands for the system bus. Leaving it unconnected rules out logind, so
    // the inhibition has to come from the screen saver service.
    auto inhibitor = std::make_shared<DBusIdleInhibitor>(bus->connect(), QDBusConnection(QStringLiteral("none")));
    KeepAwake keepAwake(inhibitor);
    ASSERT_TRUE(test::switchKeepAwake(keepAwake, true));
    EXPECT_TRUE(bus->waitForLine(QStringLiteral("ScreenSaver Inhibit Brimtile Brimtile: Manter acordado -> 7")));
    ASSERT_TRUE(test::switchKeepAwake(keepAwake, false));
    // The release must hand back the cookie that the service gave out, 7.
    EXPECT_TRUE(bus->waitForLine(QStringLiteral("ScreenSaver UnInhibit 7")));
    EXPECT_FALSE(keepAwake.isActive());
}

TEST_F(DesktopBus, AServiceGoneBeforeTheReleaseCountsAsReleased)
{
    ASSERT_TRUE(bus->startServices({QStringLiteral("--screensaver")}));
    auto inhibitor = std::make_shared<DBusIdleInhibitor>(bus->connect(), QDBusConnection(QStringLiteral("none")));
    KeepAwake keepAwake(inhibitor);
    ASSERT_TRUE(test::switchKeepAwake(keepAwake, true));
    // With the service gone, nothing holds the inhibition any longer, so the release below
    // succeeds and the state turns off.
    bus->stopServices();
    EXPECT_TRUE(test::switchKeepAwake(keepAwake, false));
    EXPECT_FALSE(keepAwake.isActive());
}

TEST_F(DesktopBus, ARefusedOrUnansweredReleaseKeepsTheStateOn)
{
    using namespace std::chrono_literals;
    // A service that does not answer in time may still hold the inhibition.
    for (const char *mode : {"refuse-release", "silent-release"}) {
        ASSERT_TRUE(bus->startServices({QStringLiteral("--screensaver"), QString::fromLatin1(mode)})) << mode;
        auto inhibitor = std::make_shared<DBusIdleInhibitor>(bus->connect(), QDBusConnection(QStringLiteral("none")));
        KeepAwake keepAwake(inhibitor);
        ASSERT_TRUE(test::switchKeepAwake(keepAwake, true)) << mode;
        QElapsedTimer elapsed;
        elapsed.start();
        EXPECT_FALSE(test::switchKeepAwake(keepAwake, false)) << mode;
        // Bounds the wait for a silent service: the call timeout plus one second of slack.
        EXPECT_LT(elapsed.elapsed(), DBusIdleInhibitor::kCallTimeoutMs + 1000) << mode;
        EXPECT_TRUE(keepAwake.isActive()) << mode;
        // The assertion number is kept after the failed release. It is not the service's cookie,
        // which is 7.
        EXPECT_EQ(keepAwake.assertion(), 1u) << mode;
        EXPECT_TRUE(bus->waitForLine(QStringLiteral("ScreenSaver UnInhibit 7"))) << mode;
    }
}

TEST_F(DesktopBus, WithoutAScreenSaverLogindsIdleLockIsHeld)
{
    ASSERT_TRUE(bus->startServices({QStringLiteral("--login1")}));
    // The private bus stands in for the system bus too.
    DBusIdleInhibitor inhibitor(bus->connect(), bus->connect());
    // The outer optional tells whether the callback has run, the inner one whether an inhibition
    // was obtained; both are checked before the cookie is used.
    std::optional<std::optional<quint32>> cookie;
    inhibitor.inhibit(QStringLiteral("Brimtile: Manter acordado"), [&](std::optional<quint32> c) { cookie = c; });
    ASSERT_TRUE(test::waitUntil([&] { return cookie.has_value(); }));
    ASSERT_TRUE(*cookie);
    EXPECT_TRUE(bus->waitForLine(QStringLiteral("login1 Inhibit idle Brimtile Brimtile: Manter acordado block")));
    std::optional<IdleInhibitor::Release> released;
    inhibitor.release(**cookie, [&](IdleInhibitor::Release r) { released = r; });
    ASSERT_TRUE(test::waitUntil([&] { return released.has_value(); }));
    EXPECT_EQ(*released, IdleInhibitor::Release::Released);
    // A logind inhibitor lock lasts until its file descriptor is closed, so this line shows that
    // the descriptor was really given up.
    EXPECT_TRUE(bus->waitForLine(QStringLiteral("login1 released")));
}

TEST_F(DesktopBus, NoServiceAtAllMeansNoInhibition)
{
    ASSERT_TRUE(bus->startServices({}));
    // Both connections work but offer neither service, so switching on fails and the state stays
    // off.
    auto inhibitor = std::make_shared<DBusIdleInhibitor>(bus->connect(), bus->connect());
    KeepAwake keepAwake(inhibitor);
    EXPECT_FALSE(test::switchKeepAwake(keepAwake, true));
    EXPECT_FALSE(keepAwake.isActive());
}

} // namespace
