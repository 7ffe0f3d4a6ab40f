// The X11 system tray followed on the test's own X server (Xvfb), with trays
// of the test's own that start after it, leave, come back and change their
// colours: the state follows each, and nothing is waited for on the way.

#include <gtest/gtest.h>

#include "platform/linux/xcbsystemtray.h"
#include "support/testsupport.h"
#include "support/x11tray.h"

using namespace brimtile;
using brimtile::test::waitUntil;

namespace {

// The states it went through.
struct Watched {
    std::unique_ptr<SystemTray> tray = makeSystemTray();
    std::vector<SystemTray::State> states;

    Watched()
    {
        QObject::connect(tray.get(), &SystemTray::stateChanged, [this] { states.push_back(tray->state()); });
    }
    bool reaches(const SystemTray::State &state)
    {
        return waitUntil([&] { return tray->state() == state; });
    }
};

const SystemTray::State absent{false, false, std::nullopt};

SystemTray::State present(std::optional<quint32> foreground = std::nullopt)
{
    return {false, true, foreground};
}

} // namespace

// No tray at start; one that starts later is found, with the colour it asks
// for and the colour it changes to; it leaves, and another one that comes
// (saying no colour) is found too.
TEST(XcbSystemTray, FollowsATrayThatStartsLaterLeavesAndComesBack)
{
    BRIMTILE_SKIP_WITHOUT_X11();
    Watched watched;
    EXPECT_TRUE(watched.tray->isAsking()) << "answered before the X server did";
    ASSERT_TRUE(watched.reaches(absent));
    {
        X11SystemTray tray({0xdcdcdc, false});
        ASSERT_TRUE(tray.isOwner());
        EXPECT_TRUE(watched.reaches(present(0xffdcdcdc)));
        tray.setForeground(0x303030);
        EXPECT_TRUE(watched.reaches(present(0xff303030)));
    }
    EXPECT_TRUE(watched.reaches(absent));
    {
        X11SystemTray tray;
        ASSERT_TRUE(tray.isOwner());
        EXPECT_TRUE(watched.reaches(present()));
    }
    EXPECT_TRUE(watched.reaches(absent));
    const std::vector<SystemTray::State> expected{absent, present(0xffdcdcdc), present(0xff303030), absent,
                                                  present(), absent};
    EXPECT_EQ(watched.states, expected);
}

// A tray that is there before is found without its announcement.
TEST(XcbSystemTray, FindsATrayThatIsAlreadyThere)
{
    BRIMTILE_SKIP_WITHOUT_X11();
    X11SystemTray tray({0x102030, false});
    ASSERT_TRUE(tray.isOwner());
    Watched watched;
    EXPECT_TRUE(watched.tray->isAsking());
    EXPECT_TRUE(watched.reaches(present(0xff102030)));
    EXPECT_EQ(watched.states.size(), 1u);
}
