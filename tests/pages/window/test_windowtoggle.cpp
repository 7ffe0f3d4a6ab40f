/*
 * Checks what a click does to the main window: close it when it is in front, show it otherwise.
 * The answer comes from four window and app flags, plus a memory of when the app last lost the
 * focus, timed on a fake clock.
 */
#include <gtest/gtest.h>

#include "windowtoggle.h"
#include "platform/fake/fakeclock.h"

using namespace brimtile;
using namespace std::chrono_literals;
using Click = MainWindowToggle::Click;

TEST(MainWindowToggle, LeftClickClosesAWindowInFrontAndShowsAnyOther)
{
    FakeClock clock;
    MainWindowToggle toggle(clock);
    struct Case {
        const char *name;
        bool exists, visible, key, active;
        Click expected;
    };
    // Closing needs all four flags. The other rows each lack at least one, and without a recorded
    // departure nothing makes up for it.
    const Case cases[] = {
        {"never shown", false, false, false, false, Click::Show},
        {"key in the active app", true, true, true, true, Click::Close},
        {"closed", true, false, true, true, Click::Show},
        {"open behind another app's window", true, true, false, false, Click::Show},
        {"key but the app inactive", true, true, true, false, Click::Show},
        {"open, app active, another window key", true, true, false, true, Click::Show},
    };
    for (const Case &c : cases)
        EXPECT_EQ(toggle.click(c.exists, c.visible, c.key, c.active), c.expected) << c.name;
}

TEST(MainWindowToggle, AWindowThatHadTheFocusWhenTheAppLeftCountsAsInFrontForOneSecond)
{
    FakeClock clock;
    MainWindowToggle toggle(clock);
    EXPECT_EQ(toggle.msSinceLeftInFront(), std::nullopt);
    // At 999 ms the click still closes the window although neither key nor active is set. One
    // millisecond later the second is over and the same click shows it.
    toggle.appWillLeave(true);
    clock.advance(999ms);
    EXPECT_EQ(toggle.msSinceLeftInFront(), 999);
    EXPECT_EQ(toggle.click(true, true, false, false), Click::Close);
    clock.advance(1ms);
    EXPECT_EQ(toggle.click(true, true, false, false), Click::Show);

    // The wall clock set back changes nothing: the grace is measured on the
    // monotonic clock.
    toggle.appWillLeave(true);
    clock.setNow(clock.now().addSecs(-3600));
    clock.advance(500ms);
    EXPECT_TRUE(toggle.isInFront(false, false));
    clock.setNow(clock.now().addSecs(7200));
    EXPECT_TRUE(toggle.isInFront(false, false));

    // Leaving without the main window in front forgets the earlier moment.
    toggle.appWillLeave(false);
    EXPECT_FALSE(toggle.isInFront(false, false));
    EXPECT_EQ(toggle.msSinceLeftInFront(), std::nullopt);
}
