// The tray's status item on a private session bus, against a stand-in for the
// panel's StatusNotifierWatcher on a connection of its own: the item counts
// as shown only while a watcher holds it, says a panel is there and a panel
// read it; it follows a panel that comes later, a watcher that leaves and
// comes back, refuses or drops it, and stops asking once that is known,
// without waiting on the bus.

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include "actions/privatebus.h"
#include "platform/linux/statusnotifieritem.h"
#include "platform/linux/statusnotifierwatcher.h"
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
    bool watcher;    // a watcher on the bus at start
    bool host;       // it says a panel is registered
    bool refuse;     // it answers the registration with an error
    bool panelReads; // its panel reads the item
    bool shown;
};

class StatusNotifierItemShown : public testing::TestWithParam<ShownCase> {};

// What the watcher says, and whether a panel reads the item, decide whether
// the item is shown; whatever it is, the item asks (never answering in its
// constructor), then knows, and says so once.
TEST_P(StatusNotifierItemShown, OnlyWhileAWatcherHoldsItAndAPanelReadsIt)
{
    const ShownCase &c = GetParam();
    Panel panel;
    NEEDS_BUS(panel);
    panel.watcher.hostRegistered = c.host;
    panel.watcher.refuse = c.refuse;
    panel.watcher.panelReads = c.panelReads;
    if (c.watcher) {
        ASSERT_TRUE(panel.comes());
    }

    StatusNotifierItem item(panel.bus.connect(), identity());
    std::vector<StatusItem::State> states;
    QObject::connect(&item, &StatusItem::stateChanged, [&] { states.push_back(item.state()); });
    EXPECT_TRUE(item.isAsking()) << "answered without asking the bus";
    // (A panel that never reads the item is waited for kReadWait.)
    ASSERT_TRUE(waitUntil([&] { return !item.isAsking(); }, StatusNotifierItem::kReadWait + std::chrono::seconds(5)));
    // Whatever else comes in stays as it is.
    test::spin(std::chrono::milliseconds(200));
    const StatusItem::State known{false, c.watcher, c.shown};
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back(), known);
    EXPECT_EQ(std::count_if(states.begin(), states.end(), [](const StatusItem::State &state) { return !state.asking; }), 1);
    EXPECT_EQ(panel.watcher.items.size(), size_t(c.watcher && !c.refuse ? 1 : 0));
    EXPECT_EQ(panel.watcher.refused, c.watcher && c.refuse ? 1 : 0);
}

const ShownCase shownCases[] = {
    {"noWatcher", false, true, false, true, false},
    {"watcherWithAPanel", true, true, false, true, true},
    {"watcherWithoutAPanel", true, false, false, true, false},
    {"watcherThatRefusesTheItem", true, true, true, true, false},
    // KDE's kded5 without plasmashell: a host is said to be there.
    {"watcherWhosePanelNeverReads", true, true, false, false, false},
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
    int shownChanges = 0;
    bool shown = false;
    QObject::connect(&item, &StatusItem::stateChanged, [&] {
        shownChanges += item.isShown() != shown;
        shown = item.isShown();
    });
    ASSERT_TRUE(waitUntil([&] { return !item.isAsking() && panel.watcher.items.size() == 1; }));
    EXPECT_FALSE(item.isShown());

    panel.watcher.setHostRegistered(true);
    ASSERT_TRUE(waitUntil([&] { return item.isShown(); }));
    // (The panel counts its read once the answer is back.)
    EXPECT_TRUE(waitUntil([&] { return panel.watcher.reads == 1; }));
    panel.watcher.setHostRegistered(false);
    ASSERT_TRUE(waitUntil([&] { return !item.isShown(); }));
    EXPECT_EQ(shownChanges, 2);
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
    ASSERT_TRUE(waitUntil([&] { return !item.isAsking() && panel.watcher.refused == 1; }));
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
    ASSERT_TRUE(waitUntil([&] { return !item.isAsking(); }));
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

// Without a bus the item stays away and knows at once it is not shown.
TEST(StatusNotifierItem, WithoutABusItIsKnownAtOnceNotToBeShown)
{
    StatusNotifierItem item(QDBusConnection(QStringLiteral("no bus")), identity());
    EXPECT_FALSE(item.isAsking());
    EXPECT_FALSE(item.isShown());
}

// A watcher that has a panel and refuses the item, or drops it later, is
// asked again a little later, and again, until it takes the item.
TEST(StatusNotifierItem, RegistersAgainAfterARefusalOrADropFromAWatcherWithAPanel)
{
    Panel panel;
    NEEDS_BUS(panel);
    panel.watcher.refuse = true;
    ASSERT_TRUE(panel.comes());
    StatusNotifierItem item(panel.bus.connect(), identity());
    ASSERT_TRUE(waitUntil([&] { return panel.watcher.refused == 2; }));
    EXPECT_FALSE(item.isShown());
    EXPECT_FALSE(item.isAsking());

    panel.watcher.refuse = false;
    ASSERT_TRUE(waitUntil([&] { return item.isShown(); }));
    ASSERT_EQ(panel.watcher.items.size(), 1u);

    panel.watcher.dropItem(0);
    ASSERT_TRUE(waitUntil([&] { return !item.isShown(); }));
    ASSERT_TRUE(waitUntil([&] { return item.isShown(); }));
    EXPECT_EQ(panel.watcher.items.size(), 1u);
    EXPECT_TRUE(waitUntil([&] { return panel.watcher.reads == 2; }));
}
