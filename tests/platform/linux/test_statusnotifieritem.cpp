// The tray's status item on a private session bus, against a stand-in for the
// panel's StatusNotifierWatcher on a connection of its own: the item counts
// as shown only while a watcher took it and says a panel is there, follows a
// panel that comes later and a watcher that leaves and comes back, and
// settles once that is known, without waiting on the bus.

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSignalSpy>

#include "actions/privatebus.h"
#include "platform/linux/statusnotifieritem.h"
#include "shell/statusnotifierwatcher.h"
#include "support/testsupport.h"

using namespace brimtile;
using brimtile::test::StatusNotifierWatcher;
using brimtile::test::waitUntil;

namespace {

const QString kWatcherName = QStringLiteral("org.kde.StatusNotifierWatcher");

// The panel's side, on its own connection to the bus.
struct Panel {
    test::PrivateBus bus;
    QDBusConnection connection = bus.connect();
    StatusNotifierWatcher watcher;

    Panel() { watcher.exportOn(connection, false); }
    bool comes() { return connection.registerService(kWatcherName); }
    bool leaves() { return connection.unregisterService(kWatcherName); }
};

StatusItem::Identity identity()
{
    return {QStringLiteral("brimtile"), QStringLiteral("Brimtile"), QString()};
}

} // namespace

#define NEEDS_BUS(panel)                                                                                               \
    if (!(panel).bus.problem().isEmpty())                                                                              \
    BRIMTILE_SKIP() << (panel).bus.problem().toStdString()

struct ShownCase {
    const char *name;
    bool watcher;     // a watcher on the bus at start
    bool host;        // it says a panel is registered
    bool refuse;      // it answers the registration with an error
    bool shown;
};

class StatusNotifierItemShown : public testing::TestWithParam<ShownCase> {};

// What the watcher says decides whether the item is shown; whatever it says,
// the item settles once, after the bus answered (never in its constructor).
TEST_P(StatusNotifierItemShown, OnlyWhileAWatcherTookItAndHasAPanel)
{
    const ShownCase &c = GetParam();
    Panel panel;
    NEEDS_BUS(panel);
    panel.watcher.hostRegistered = c.host;
    panel.watcher.refuse = c.refuse;
    if (c.watcher) {
        ASSERT_TRUE(panel.comes());
    }

    StatusNotifierItem item(panel.bus.connect(), identity());
    QSignalSpy settled(&item, &StatusItem::settled);
    EXPECT_FALSE(item.isSettled()) << "answered without asking the bus";
    ASSERT_TRUE(waitUntil([&] { return item.isSettled(); }));
    // Whatever else comes in stays as it is.
    test::spin(std::chrono::milliseconds(200));
    EXPECT_EQ(item.isShown(), c.shown);
    EXPECT_EQ(item.isServicePresent(), c.watcher);
    EXPECT_EQ(settled.count(), 1);
    EXPECT_EQ(panel.watcher.items.size(), size_t(c.watcher && !c.refuse ? 1 : 0));
    EXPECT_EQ(panel.watcher.refused, c.watcher && c.refuse ? 1 : 0);
}

const ShownCase shownCases[] = {
    {"noWatcher", false, true, false, false},
    {"watcherWithAPanel", true, true, false, true},
    {"watcherWithoutAPanel", true, false, false, false},
    {"watcherThatRefusesTheItem", true, true, true, false},
};
INSTANTIATE_TEST_SUITE_P(Table, StatusNotifierItemShown, testing::ValuesIn(shownCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A watcher with no panel yet: the item settles as not shown, is shown once
// a panel registers, and not any more once the watcher says none is left.
TEST(StatusNotifierItem, FollowsAPanelThatComesLaterAndGoes)
{
    Panel panel;
    NEEDS_BUS(panel);
    panel.watcher.hostRegistered = false;
    ASSERT_TRUE(panel.comes());
    StatusNotifierItem item(panel.bus.connect(), identity());
    QSignalSpy shown(&item, &StatusItem::shownChanged);
    ASSERT_TRUE(waitUntil([&] { return item.isSettled() && panel.watcher.items.size() == 1; }));
    EXPECT_FALSE(item.isShown());

    panel.watcher.setHostRegistered(true);
    ASSERT_TRUE(waitUntil([&] { return item.isShown(); }));
    panel.watcher.setHostRegistered(false);
    ASSERT_TRUE(waitUntil([&] { return !item.isShown(); }));
    EXPECT_EQ(shown.count(), 2);
    EXPECT_EQ(panel.watcher.items.size(), 1u);
}

// A watcher that refused the item while it had no panel is asked again when
// a panel comes.
TEST(StatusNotifierItem, RegistersAgainWhenAPanelComesAfterARefusal)
{
    Panel panel;
    NEEDS_BUS(panel);
    panel.watcher.hostRegistered = false;
    panel.watcher.refuse = true;
    ASSERT_TRUE(panel.comes());
    StatusNotifierItem item(panel.bus.connect(), identity());
    ASSERT_TRUE(waitUntil([&] { return item.isSettled() && panel.watcher.refused == 1; }));
    EXPECT_FALSE(item.isShown());

    panel.watcher.refuse = false;
    panel.watcher.setHostRegistered(true);
    ASSERT_TRUE(waitUntil([&] { return item.isShown(); }));
    EXPECT_EQ(panel.watcher.items.size(), 1u);
}

// No watcher at start, one comes, leaves and comes back: the item registers
// with each one that comes and is shown only while one is there.
TEST(StatusNotifierItem, RegistersWithEachWatcherThatComes)
{
    Panel panel;
    NEEDS_BUS(panel);
    StatusNotifierItem item(panel.bus.connect(), identity());
    ASSERT_TRUE(waitUntil([&] { return item.isSettled(); }));
    EXPECT_FALSE(item.isShown());
    EXPECT_FALSE(item.isServicePresent());

    for (size_t round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(panel.comes());
        ASSERT_TRUE(waitUntil([&] { return item.isShown(); }));
        EXPECT_TRUE(item.isServicePresent());
        EXPECT_EQ(panel.watcher.items.size(), round);
        ASSERT_TRUE(panel.leaves());
        ASSERT_TRUE(waitUntil([&] { return !item.isShown() && !item.isServicePresent(); }));
    }
}

// Without a bus the item stays away and settles at once as not shown.
TEST(StatusNotifierItem, WithoutABusItSettlesAsNotShown)
{
    StatusNotifierItem item(QDBusConnection(QStringLiteral("no bus")), identity());
    EXPECT_TRUE(item.isSettled());
    EXPECT_FALSE(item.isShown());
}
