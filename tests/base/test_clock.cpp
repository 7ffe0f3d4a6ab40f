/*
 * Checks delayed work on two clocks, one driven by real timers and one moved by hand. In both,
 * work is scheduled with a delay and an optional guard object, and must not run once that guard is
 * gone. The real clock needs the event loop to turn, while the fake one runs due work inside
 * advance().
 */
#include <gtest/gtest.h>

#include <memory>

#include <QObject>
#include <QTimer>

#include "base/clock.h"
#include "platform/fake/fakeclock.h"
#include "support/testsupport.h"

using namespace brimtile;
using namespace std::chrono_literals;

TEST(SystemClock, ScheduledWorkRunsOnceAndDiesWithItsGuard)
{
    SystemClock realClock;
    Clock &clock = realClock;
    int unguarded = 0, kept = 0, dropped = 0;
    auto keptGuard = std::make_unique<QObject>();
    auto droppedGuard = std::make_unique<QObject>();
    clock.schedule(20ms, nullptr, [&] { ++unguarded; });
    clock.schedule(20ms, keptGuard.get(), [&] { ++kept; });
    clock.schedule(20ms, droppedGuard.get(), [&] { ++dropped; });
    // A waiting timer belongs to its guard, so it goes away with it at once.
    EXPECT_EQ(droppedGuard->findChildren<QTimer *>().size(), 1);
    droppedGuard.reset();
    EXPECT_TRUE(test::waitUntil([&] { return unguarded == 1 && kept == 1; }, 2s));
    // Three times the 20 ms delay, so a timer that repeated would have counted again by now.
    test::spin(60ms);
    EXPECT_EQ(unguarded, 1);
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(dropped, 0);
    // The spent timer must not pile up on a guard that lives on; waiting allows for a deletion
    // that happens later in the event loop.
    EXPECT_TRUE(test::waitUntil([&] { return keptGuard->findChildren<QTimer *>().isEmpty(); }, 1s));
}

TEST(FakeClock, RunsDueWorkInOrderAndSkipsDeadGuards)
{
    FakeClock clock;
    const QDateTime start = clock.now();
    QStringList ran;
    auto guard = std::make_unique<QObject>();
    clock.schedule(300ms, nullptr, [&] { ran << QStringLiteral("c"); });
    // Work that schedules more work: "a" runs at 100 ms, so "b" falls due at 200 ms, still inside
    // the first advance of 250 ms. That holds only if the clock reads 100 ms while "a" runs; at
    // 250 ms "b" would land at 350 ms, after "c".
    clock.schedule(100ms, nullptr, [&] {
        ran << QStringLiteral("a");
        clock.schedule(100ms, nullptr, [&] { ran << QStringLiteral("b"); });
    });
    clock.schedule(150ms, guard.get(), [&] { ran << QStringLiteral("gone"); });
    guard.reset();
    clock.advance(250ms);
    EXPECT_EQ(ran, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    clock.advance(50ms);
    EXPECT_EQ(ran.size(), 3);
    EXPECT_EQ(start.msecsTo(clock.now()), 300);
}
