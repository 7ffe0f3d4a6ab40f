// The system monitor's arithmetic between readings, the Stats JSON and the
// stats feed's timing.
#include <gtest/gtest.h>

#include <cmath>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include "feeds/statsfeed.h"
#include "feeds/systemmonitor.h"
#include "platform/fake/fakeclock.h"
#include "platform/fake/fakesystemreaders.h"
#include "support/testsupport.h"

namespace brimtile {
namespace {

using namespace std::chrono_literals;

// Drives a system monitor with fake readers and a fake clock, or with files under a temporary
// root, and compares each result with numbers worked out by hand. CPU and network figures are
// differences between two readings, so a test first sets a baseline, then changes the source and
// reads again; rates also need the clock moved in between. The JSON tests run the same readings
// through encodeJson. The last tests swap the monitor for a read callback that counts its calls,
// and check when a stats feed reads, sends and stops.
CpuTicks ticks(quint64 user, quint64 system, quint64 idle, quint64 iowait = 0)
{
    CpuTicks t;
    t.ticks[CpuTicks::User] = user;
    t.ticks[CpuTicks::System] = system;
    t.ticks[CpuTicks::Idle] = idle;
    t.ticks[CpuTicks::IoWait] = iowait;
    return t;
}

// One pair of readings and the usage expected between them; nullopt in usage means that the second
// reading must give no number, which is different from 0.0.
struct CpuCase {
    const char *name;
    CpuTicks before;
    CpuTicks after;
    std::optional<double> usage;
};

TEST(MonitorCpu, UsageBetweenTwoReadings)
{
    // Usage is busy ticks over all ticks passed, as a percentage with one decimal: 5 of 400 is
    // 1.25 and becomes 1.3. A counter that went back counts as 0 and is not subtracted: in the
    // iowait dip, 10 busy and 30 idle ticks make 10 of 40, or 25, where a step of -10 would have
    // given 10 of 30. In the huge jump the sum of the two differences no longer fits 64 bits, and
    // the result must still be 100.
    const CpuCase cases[] = {
        {"1 busy of 8", ticks(100, 0, 100), ticks(101, 0, 107), 12.5},
        {"5 of 400 rounds half away from zero", ticks(0, 0, 0), ticks(3, 2, 395), 1.3},
        {"0 of 40", ticks(10, 10, 10), ticks(10, 10, 50), 0.0},
        {"no tick passed", ticks(10, 10, 10), ticks(10, 10, 10), std::nullopt},
        {"iowait counts as idle", ticks(0, 0, 0, 0), ticks(10, 0, 20, 10), 25.0},
        {"iowait dip adds nothing", ticks(0, 0, 0, 50), ticks(10, 0, 30, 40), 25.0},
        {"all busy", ticks(0, 0, 5), ticks(7, 3, 5), 100.0},
        {"huge jump", ticks(0, 0, 0), ticks(~0ull, ~0ull, 0), 100.0},
    };
    for (const CpuCase &c : cases) {
        // The monitor keeps its baseline between calls, so each case gets a new one; a shared
        // monitor would measure from the case before.
        FakeSystemReaders readers;
        FakeClock clock;
        SystemMonitor monitor(readers, clock);
        readers.ticks = c.before;
        EXPECT_EQ(monitor.cpu(), std::nullopt) << c.name << ": the first reading only sets the baseline";
        readers.ticks = c.after;
        EXPECT_EQ(monitor.cpu(), c.usage) << c.name;
    }
}

TEST(MonitorCpu, AFailedReadKeepsTheBaseline)
{
    FakeSystemReaders readers;
    FakeClock clock;
    SystemMonitor monitor(readers, clock);
    readers.ticks = ticks(0, 0, 0);
    // The result is dropped because this call is made only to set the baseline.
    monitor.cpu();
    readers.ticks.reset();
    EXPECT_EQ(monitor.cpu(), std::nullopt);
    // Measured from the zero baseline this is 1 busy tick of 4. Had the failed read cleared the
    // baseline, this call would return nullopt as a first reading does.
    readers.ticks = ticks(1, 0, 3);
    EXPECT_EQ(monitor.cpu(), 25.0);
}

TEST(MonitorNetwork, RatesOverTheMonotonicInterval)
{
    FakeSystemReaders readers;
    FakeClock clock;
    SystemMonitor monitor(readers, clock);
    using Map = QMap<QString, InterfaceCounters>;
    struct Reading {
        const char *name;
        // Time that passes before this reading, not the time since the start.
        std::chrono::milliseconds after;
        std::optional<Map> counters;
        std::optional<Stats::Network> expected;
    };
    // The rows form one sequence, so a row cannot be moved or removed without working out the
    // later ones again. After the unreadable row, 4000 bytes are spread over both seconds, giving
    // 2000. The row with no time passed gives no rate but still becomes the baseline: the next row
    // repeats its eth0 counters and expects 0, not 500. In the reset row only eth0's received
    // bytes went back; its 100 sent bytes still count, as do wlan0's 100 received, and over half a
    // second both make 200.
    const Reading readings[] = {
        {"baseline", 0ms, Map{{"eth0", {1000, 500}}}, std::nullopt},
        {"two seconds", 2000ms, Map{{"eth0", {5000, 1500}}}, Stats::Network{2000, 500}},
        {"unreadable keeps the baseline", 1000ms, std::nullopt, std::nullopt},
        {"measured since the last good one", 1000ms, Map{{"eth0", {9000, 1500}}}, Stats::Network{2000, 0}},
        {"no time passed", 0ms, Map{{"eth0", {9500, 1600}}}, std::nullopt},
        {"a new interface adds nothing yet", 1000ms, Map{{"eth0", {9500, 1600}}, {"wlan0", {1'000'000, 1'000'000}}}, Stats::Network{0, 0}},
        {"a reset counter adds nothing", 500ms, Map{{"eth0", {100, 1700}}, {"wlan0", {1'000'100, 1'000'000}}}, Stats::Network{200, 200}},
        {"truncated", 3000ms, Map{{"eth0", {200, 1701}}, {"wlan0", {1'000'100, 1'000'000}}}, Stats::Network{33, 0}},
        {"huge jump is clamped", 1ms, Map{{"eth0", {~0ull, ~0ull}}, {"wlan0", {~0ull, ~0ull}}}, Stats::Network{~0ull, ~0ull}},
        {"no interface", 1000ms, Map{}, Stats::Network{0, 0}},
    };
    for (const Reading &r : readings) {
        clock.advance(r.after);
        readers.interfaces = r.counters;
        EXPECT_EQ(monitor.network(), r.expected) << r.name;
    }
}

TEST(MonitorReading, FirstReadingHasNoCpuOrNetworkAndJsonLeavesOutTheAbsent)
{
    FakeSystemReaders readers;
    FakeClock clock;
    SystemMonitor monitor(readers, clock);
    readers.ticks = ticks(0, 0, 0);
    readers.memoryCounters = MemoryCounters{1000, 300, 200, 50};
    // More space available than the volume holds; used must come out as 0 and not wrap round below
    // zero.
    readers.diskCapacity = DiskCapacity{5000, 6000};
    readers.interfaces = QMap<QString, InterfaceCounters>{{"eth0", {0, 0}}};
    // The whole text is compared, so the order of the keys matters too. Used memory is the sum 300
    // + 200 + 50.
    EXPECT_EQ(encodeJson(monitor.read().toJson()),
              R"({"memory":{"total":1000,"used":550,"apps":300,"wired":200,"compressed":50},"disk":{"total":5000,"used":0}})");

    readers.ticks = ticks(1, 0, 1);
    readers.diskCapacity = DiskCapacity{5000, 1500};
    readers.interfaces = QMap<QString, InterfaceCounters>{{"eth0", {4096, 1024}}};
    readers.batteryReading = BatteryReading{57, true, true, 72};
    readers.gpuBusy = 37;
    // Without this step no time would pass between the two reads and the network part would be
    // missing. Over two seconds, 4096 bytes become 2048 a second.
    clock.advance(2s);
    EXPECT_EQ(encodeJson(monitor.read().toJson()),
              R"({"cpu":{"usage":50},"memory":{"total":1000,"used":550,"apps":300,"wired":200,"compressed":50},)"
              R"("disk":{"total":5000,"used":3500},"network":{"down":2048,"up":512},)"
              R"("battery":{"level":57,"charging":true,"plugged":true,"minutesLeft":72},"gpu":{"usage":37}})");

    readers.diskCapacity = DiskCapacity{0, 0};
    EXPECT_FALSE(monitor.disk()) << "a volume without capacity";
}

TEST(MonitorReading, NonFiniteNumbersNeverReachTheJson)
{
    Stats stats;
    // JSON has no form for NaN or infinity, so such a value has to be left out, and a section left
    // with no values goes with it.
    stats.cpu = Stats::CPU{std::nan("")};
    stats.gpu = Stats::GPU{INFINITY, std::nullopt, std::nullopt, std::nan("")};
    EXPECT_EQ(encodeJson(stats.toJson()), "{}");
    // A bad value drops only itself: the finite usage stays in the section.
    stats.gpu = Stats::GPU{12, std::nullopt, std::nullopt, INFINITY};
    EXPECT_EQ(encodeJson(stats.toJson()), R"({"gpu":{"usage":12}})");
}

TEST(MonitorReading, KindsReadBatteryAndGpuAfreshEachTime)
{
    FakeSystemReaders readers;
    FakeClock clock;
    const SystemMonitor monitor(readers, clock);
    EXPECT_EQ(monitor.kinds(), QStringList({"cpu", "memory", "disk", "network"}));
    // An idle GPU that reports 0 is still present; only a missing reading takes the kind off the
    // list.
    readers.gpuBusy = 0;
    EXPECT_EQ(monitor.kinds(), QStringList({"cpu", "memory", "disk", "network", "gpu"}));
    readers.batteryReading = BatteryReading{};
    EXPECT_EQ(monitor.kinds(), QStringList({"cpu", "memory", "disk", "network", "battery", "gpu"}));
    // Three calls to kinds() made three reads of each source, so nothing is cached and a battery
    // or GPU that appears later is noticed.
    EXPECT_EQ(readers.batteryReads, 3);
    EXPECT_EQ(readers.gpuReads, 3);
}

// Copies a fixture tree so that a test can move its counters on.
void copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // The part cut off at from.size() still begins with a slash, which joins it to the target
        // folder. This holds as long as from has no slash at its end.
        test::writeFile(to + file.mid(from.size()), test::readFile(file));
    }
}

TEST(MonitorOnTree, MeasuresBetweenTwoReadingsOfRealFiles)
{
    QTemporaryDir root;
    copyTree(test::testsDir() + QStringLiteral("/feeds/data/desktop-amd"), root.path());
    const auto readers = makeSystemReaders(root.path());
    FakeClock clock;
    SystemMonitor monitor(*readers, clock);
    const Stats first = monitor.read();
    EXPECT_FALSE(first.cpu);
    EXPECT_FALSE(first.network);
    EXPECT_EQ(first.gpu, Stats::GPU{37.0});

    const QString stat = root.filePath(QStringLiteral("proc/stat"));
    QByteArray statText = test::readFile(stat);
    // User grows by 100, idle by 250 and iowait by 150. The text has to match the fixture exactly,
    // since replace() changes nothing when it finds no match, and then no tick would have passed.
    statText.replace("cpu  4705 356 584 301876 1260", "cpu  4805 356 584 302126 1410"); // 100 busy of 500
    test::writeFile(stat, statText);
    const QString dev = root.filePath(QStringLiteral("proc/net/dev"));
    QByteArray devText = test::readFile(dev);
    // The physical interface receives 1,000,000 bytes more and docker0 4,000,000 more. Over two
    // seconds the first alone gives 500000; with docker0 counted it would be 2500000.
    devText.replace("enp5s0: 1843904512", "enp5s0: 1844904512").replace("docker0: 5632116", "docker0: 9632116");
    test::writeFile(dev, devText);
    clock.advance(2s);

    const Stats second = monitor.read();
    EXPECT_EQ(second.cpu, Stats::CPU{20.0});
    EXPECT_EQ(second.network, (Stats::Network{500000, 0})) << "only the physical interface that is up counts";
}

// ---------------------------------------------------------------- stats feed

class Sampling : public ::testing::Test {
protected:
    Sampling()
    {
        // Notes when each send happens, relative to the start of the test, so the tests can
        // compare whole schedules.
        m_feed.setSend([this](const Stats &) { m_sent.append(m_clock.monotonicMs() - m_start); });
    }

    FakeClock m_clock;
    qint64 m_start = m_clock.monotonicMs();
    int m_reads = 0;
    QList<qint64> m_sent;
    // Declared last because its callback uses the members above: they are built before the feed
    // and destroyed after it. Each read reports its own number as the CPU usage, which shows which
    // read a result came from.
    StatsFeed m_feed{m_clock, [this] {
                         ++m_reads;
                         Stats stats;
                         stats.cpu = Stats::CPU{double(m_reads)};
                         return stats;
                     }};
};

TEST_F(Sampling, PrimesThenReadsAfterOneSecondAndEveryTwo)
{
    m_feed.start();
    EXPECT_EQ(m_reads, 1) << "the priming read";
    // The priming read only gives the source its baseline; its result is neither kept nor sent.
    EXPECT_FALSE(m_feed.latest());
    m_feed.start();
    EXPECT_EQ(m_reads, 1) << "start while running does nothing";
    m_clock.advance(999ms);
    EXPECT_TRUE(m_sent.isEmpty());
    // Brings the total to 7000 ms in one step. The sends must still carry their own due times, not
    // the time at the end of the step.
    m_clock.advance(6001ms);
    EXPECT_EQ(m_sent, QList<qint64>({1000, 3000, 5000, 7000}));
    ASSERT_TRUE(m_feed.latest());
    // The priming read was number 1, so the fourth send carries read number 5.
    EXPECT_EQ(m_feed.latest()->cpu->usage, 5.0);
    EXPECT_EQ(StatsFeed::intervalSeconds(), 2);
}

TEST_F(Sampling, StopForgetsTheLatestAndEndsTheLoop)
{
    m_feed.start();
    m_clock.advance(1000ms);
    ASSERT_TRUE(m_feed.latest());
    m_feed.stop();
    EXPECT_FALSE(m_feed.latest());
    EXPECT_FALSE(m_feed.isRunning());
    m_clock.advance(10s);
    EXPECT_EQ(m_sent.size(), 1);

    m_feed.start(); // a new start primes again and waits 1 s
    EXPECT_EQ(m_reads, 3);
    m_clock.advance(1000ms);
    EXPECT_EQ(m_sent.size(), 2);
    m_feed.stop();
    m_feed.start();
    // The new loop sends at 1000 ms and is next due at 3000 ms. The old loop would have been due
    // 2000 ms after its last send, inside this window, and would have made the count 4.
    m_clock.advance(2500ms);
    EXPECT_EQ(m_sent.size(), 3) << "the old loop ended; only the new one sends";
}

TEST_F(Sampling, StopFromTheSendCallbackEndsTheLoop)
{
    // Stops the feed while it is in the middle of a send, so it must not schedule another read
    // once the callback returns. Left running, it would send five times in the ten seconds below.
    m_feed.setSend([this](const Stats &) {
        m_sent.append(0);
        m_feed.stop();
    });
    m_feed.start();
    m_clock.advance(10s);
    EXPECT_EQ(m_sent.size(), 1);
}

} // namespace
} // namespace brimtile
