// The Linux readers on fixture trees of /proc and /sys files.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "feeds/systemmonitor.h"
#include "platform/fake/fakeclock.h"
#include "platform/systemreaders.h"
#include "support/testsupport.h"

namespace brimtile {
namespace {

// Checks the readers that turn /proc and /sys text into counters, using trees of files in place of
// the real system. Each parameterised test takes a row of a table, points makeSystemReaders at
// that row's root and compares what the readers return with the row. The first table uses complete
// fixture trees and also passes the readers to a system monitor; the second writes a few files
// into a temporary folder for one battery or GPU rule at a time. The last tests cover missing or
// damaged files and the machine the tests run on.
constexpr quint64 kKiB = 1024;

QString fixture(const char *name)
{
    return test::testsDir() + QStringLiteral("/feeds/data/") + QString::fromLatin1(name);
}

// What one fixture tree must yield. The name is also the tree's folder name, and extraKinds lists
// what the monitor reports beyond the four kinds that are present for each tree.
struct TreeCase {
    const char *name;
    CpuTicks ticks;
    MemoryCounters memory;
    QMap<QString, InterfaceCounters> interfaces;
    std::optional<BatteryReading> battery;
    std::optional<int> gpu;
    QStringList extraKinds;
};

const TreeCase treeCases[] = {
    {"desktop-amd",
     {{4705, 356, 584, 301876, 1260, 0, 108, 0}},
     {32772152 * kKiB, (3981412 + 142332) * kKiB, (227792 + 19424 + 46288 + 0 + 13824) * kKiB, 314572800},
     {{QStringLiteral("enp5s0"), {1843904512, 96513280}}},
     std::nullopt,
     37,
     {QStringLiteral("gpu")}},
    {"laptop-charging",
     {{91025, 212, 23410, 1489310, 3021, 0, 1542, 0}},
     {16113936 * kKiB, (4921560 + 611948) * kKiB, (189148 + 21456 + 58940 + 0 + 6784) * kKiB, 61440 * kKiB},
     {{QStringLiteral("wlp0s20f3"), {734002381, 91240550}}},
     BatteryReading{57, true, true, 72}, // (52 - 29.64) Wh at 18.5 W
     std::nullopt,
     {QStringLiteral("battery")}},
    {"laptop-two-batteries",
     {{250310, 1290, 60211, 4021877, 8210, 0, 3120, 0}},
     {7990488 * kKiB, (3121560 + 211948) * kKiB, (139148 + 14456 + 38940 + 3784) * kKiB, 0},
     {{QStringLiteral("wlp3s0"), {5812004381, 291240550}}},
     BatteryReading{80, false, false, 120}, // the first battery: 3.2 of 4 Ah at 1.6 A
     64,
     {QStringLiteral("battery"), QStringLiteral("gpu")}},
    {"bare",
     {{1200, 0, 300, 88000, 40, 0, 10, 2}},
     {1004772 * kKiB, (180224 + 1204) * kKiB, (31002 + 2304 + 4100) * kKiB, 0},
     {},
     std::nullopt,
     std::nullopt,
     {}},
};

class ReadersOnTree : public ::testing::TestWithParam<TreeCase> {};

TEST_P(ReadersOnTree, ReadWhatTheTreeHolds)
{
    const TreeCase &c = GetParam();
    const QString root = fixture(c.name);
    ASSERT_TRUE(QDir(root).exists()) << root.toStdString();
    const auto readers = makeSystemReaders(root);

    // The reader returns an optional and the row holds a plain value, so a failed reading fails
    // this comparison as well as a wrong one.
    EXPECT_EQ(readers->cpuTicks(), c.ticks);
    const auto memory = readers->memory();
    ASSERT_TRUE(memory);
    EXPECT_EQ(memory->total, c.memory.total);
    EXPECT_EQ(memory->apps, c.memory.apps);
    EXPECT_EQ(memory->wired, c.memory.wired);
    EXPECT_EQ(memory->compressed, c.memory.compressed);
    EXPECT_EQ(readers->interfaceCounters(), c.interfaces);
    EXPECT_EQ(readers->battery(), c.battery);
    EXPECT_EQ(readers->gpuBusyPercent(), c.gpu);
    // The capacity comes from the file system that holds the fixture, which differs between
    // machines, so only its limits can be checked.
    const auto disk = readers->disk();
    ASSERT_TRUE(disk);
    EXPECT_GT(disk->total, 0u);
    EXPECT_LE(disk->available, disk->total);

    FakeClock clock;
    const SystemMonitor monitor(*readers, clock);
    // The order counts: extra kinds follow the fixed four, with battery before gpu when a tree has
    // both.
    EXPECT_EQ(monitor.kinds(), QStringList({"cpu", "memory", "disk", "network"}) + c.extraKinds);
    const auto stats = monitor.memory();
    ASSERT_TRUE(stats);
    // The monitor works out used memory as the sum of the three parts, not as the total less what
    // is free.
    EXPECT_EQ(stats->used, c.memory.apps + c.memory.wired + c.memory.compressed);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ReadersOnTree, ::testing::ValuesIn(treeCases),
                         [](const ::testing::TestParamInfo<TreeCase> &info) {
                             std::string name = info.param.name;
                             // GoogleTest accepts only letters, digits and underscores in the
                             // names of parameterised tests, so "laptop-charging" becomes
                             // "laptop_charging".
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// Small trees written by the test for the edge cases of one reader.
struct FileCase {
    const char *name;
    // Pairs of a path below the root and its content, without the newline at the end, which the
    // test adds.
    std::vector<std::pair<std::string, std::string>> files;
    // Each row is checked against both readers, so nullopt here states that its files must not
    // produce a battery, and likewise for the GPU below.
    std::optional<BatteryReading> battery;
    std::optional<int> gpu;
};

// Both folders end in a slash because the table joins file names straight on to them.
const char *const kBat = "sys/class/power_supply/BAT0/";
const char *const kAc = "sys/class/power_supply/ADP1/";

std::vector<FileCase> fileCases()
{
    const auto at = [](const char *folder, const char *file) { return std::string(folder) + file; };
    // Level is the capacity, held to 100, or else the stored charge over the full one with the
    // fraction dropped: 30 of 45 gives 66. The driver's estimate in seconds wins over a computed
    // time, so 5400 gives 90 minutes although 1 over 1 would give 60. The sign of the current is
    // ignored, and zero power gives no time. A supply that is online means plugged even while the
    // battery says "Discharging", and one that is offline means unplugged. With no supply, or only
    // a device-scoped one, the status decides, and here only "Discharging" means unplugged.
    return {
        {"BatteryCapacityAboveFull",
         {{at(kBat, "type"), "Battery"}, {at(kBat, "status"), "Full"}, {at(kBat, "capacity"), "104"}, {at(kAc, "type"), "Mains"}, {at(kAc, "online"), "1"}},
         BatteryReading{100, false, true, std::nullopt}, std::nullopt},
        {"BatteryLevelFromEnergy",
         {{at(kBat, "type"), "Battery"}, {at(kBat, "status"), "Discharging"}, {at(kBat, "energy_now"), "30000000"},
          {at(kBat, "energy_full"), "45000000"}, {at(kBat, "power_now"), "0"}},
         BatteryReading{66, false, false, std::nullopt}, std::nullopt},
        {"BatteryDriverEstimate",
         {{at(kBat, "type"), "Battery"}, {at(kBat, "status"), "Discharging"}, {at(kBat, "capacity"), "40"},
          {at(kBat, "time_to_empty_now"), "5400"}, {at(kBat, "energy_now"), "1"}, {at(kBat, "energy_full"), "2"}, {at(kBat, "power_now"), "1"}},
         BatteryReading{40, false, false, 90}, std::nullopt},
        {"BatteryNegativeCurrent",
         {{at(kBat, "type"), "Battery"}, {at(kBat, "status"), "Discharging"}, {at(kBat, "charge_now"), "2000000"},
          {at(kBat, "charge_full"), "4000000"}, {at(kBat, "current_now"), "-1000000"}},
         BatteryReading{50, false, false, 120}, std::nullopt},
        {"BatteryWithoutSupplyIsNotCharging",
         {{at(kBat, "type"), "Battery"}, {at(kBat, "status"), "Not charging"}, {at(kBat, "capacity"), "80"}},
         BatteryReading{80, false, true, std::nullopt}, std::nullopt},
        // The rule that decides "on battery" for the deck too.
        {"WirelessChargerIsExternalPower",
         {{at(kBat, "type"), "Battery"}, {at(kBat, "status"), "Discharging"}, {at(kBat, "capacity"), "70"},
          {at(kAc, "type"), "Wireless"}, {at(kAc, "online"), "1"}},
         BatteryReading{70, false, true, std::nullopt}, std::nullopt},
        {"BrickIdAdapterIsExternalPower",
         {{at(kBat, "type"), "Battery"}, {at(kBat, "status"), "Discharging"}, {at(kBat, "capacity"), "70"},
          {at(kAc, "type"), "BrickID"}, {at(kAc, "online"), "1"}},
         BatteryReading{70, false, true, std::nullopt}, std::nullopt},
        {"OfflineAdapterMeansOnBattery",
         {{at(kBat, "type"), "Battery"}, {at(kBat, "status"), "Unknown"}, {at(kBat, "capacity"), "70"},
          {at(kAc, "type"), "Mains"}, {at(kAc, "online"), "0"}},
         BatteryReading{70, false, false, std::nullopt}, std::nullopt},
        {"DeviceScopedChargerIgnored",
         {{at(kBat, "type"), "Battery"}, {at(kBat, "status"), "Discharging"}, {at(kBat, "capacity"), "70"},
          {at(kAc, "type"), "USB"}, {at(kAc, "online"), "1"}, {at(kAc, "scope"), "Device"}},
         BatteryReading{70, false, false, std::nullopt}, std::nullopt},
        {"BatteryWithoutSupplyInUnknownStateIsPlugged",
         {{at(kBat, "type"), "Battery"}, {at(kBat, "status"), "Unknown"}, {at(kBat, "capacity"), "70"}},
         BatteryReading{70, false, true, std::nullopt}, std::nullopt},
        {"BatteryAbsentSkipped",
         {{at(kBat, "type"), "Battery"}, {at(kBat, "present"), "0"}, {at(kBat, "capacity"), "80"}}, std::nullopt, std::nullopt},
        {"BatteryWithoutLevel", {{at(kBat, "type"), "Battery"}, {at(kBat, "status"), "Unknown"}}, std::nullopt, std::nullopt},
        {"GpuHighestClamped",
         {{"sys/class/drm/card0/device/gpu_busy_percent", "30"}, {"sys/class/drm/card1/device/gpu_busy_percent", "140"}},
         std::nullopt, 100},
        {"GpuMinusOneIsZero", {{"sys/class/drm/card0/device/gpu_busy_percent", "-1"}}, std::nullopt, 0},
        {"GpuBelowMinusOneIgnored", {{"sys/class/drm/card0/device/gpu_busy_percent", "-7"}}, std::nullopt, std::nullopt},
        {"GpuUnreadable", {{"sys/class/drm/card0/device/gpu_busy_percent", "busy"}}, std::nullopt, std::nullopt},
        {"GpuConnectorIgnored", {{"sys/class/drm/card0-DP-1/device/gpu_busy_percent", "50"}}, std::nullopt, std::nullopt},
    };
}

class ReadersOnFiles : public ::testing::TestWithParam<FileCase> {};

// Writes the row's files and nothing else, so a reader must also cope with all the other files
// being absent.
TEST_P(ReadersOnFiles, HandleTheEdgeCase)
{
    QTemporaryDir root;
    for (const auto &[path, content] : GetParam().files)
        test::writeFile(root.filePath(QString::fromStdString(path)), QByteArray::fromStdString(content + '\n'));
    const auto readers = makeSystemReaders(root.path());
    // Both readers run for each row, which also shows that battery files yield no GPU reading and
    // GPU files no battery.
    EXPECT_EQ(readers->battery(), GetParam().battery);
    EXPECT_EQ(readers->gpuBusyPercent(), GetParam().gpu);
}

// These names are used as they are, so a new row needs a unique name made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, ReadersOnFiles, ::testing::ValuesIn(fileCases()),
                         [](const ::testing::TestParamInfo<FileCase> &info) { return std::string(info.param.name); });

TEST(ReadersOnBrokenTree, MissingOrDamagedFilesGiveNothing)
{
    QTemporaryDir root;
    // The root exists but is empty, so each reader has to report a missing file as no value and
    // not as zeros.
    const auto readers = makeSystemReaders(root.path());
    EXPECT_FALSE(readers->cpuTicks());
    EXPECT_FALSE(readers->memory());
    EXPECT_FALSE(readers->interfaceCounters());
    EXPECT_FALSE(readers->battery());
    EXPECT_FALSE(readers->gpuBusyPercent());
    // The disk check needs a root that does not exist, because an empty folder still lies on a
    // file system that has a capacity.
    EXPECT_FALSE(makeSystemReaders(root.filePath(QStringLiteral("missing")))->disk());

    // The readers were made before these files existed and are used again below, so they have to
    // open the files at each call. The cpu line has four counters where the fixtures have eight,
    // meminfo holds only the total, and the network file has its two heading lines but no
    // interface.
    test::writeFile(root.filePath(QStringLiteral("proc/stat")), "intr 1 2 3\ncpu  1 2 3 4\n");
    test::writeFile(root.filePath(QStringLiteral("proc/meminfo")), "MemTotal: 100 kB\n");
    test::writeFile(root.filePath(QStringLiteral("proc/net/dev")), "Inter-|   Receive |  Transmit\n face |bytes packets|bytes\n");
    EXPECT_FALSE(readers->cpuTicks());
    EXPECT_FALSE(readers->memory());
    // Differs from the "bare" fixture, where an empty map is a valid result: a file that lists no
    // interface at all counts as unreadable.
    EXPECT_FALSE(readers->interfaceCounters()) << "an empty interface list";
}

// Without a root argument the readers use the running system, so this needs a Linux machine with
// /proc. Exact values cannot be known here, and battery and GPU are left out because a machine may
// have neither.
TEST(ReadersOnThisMachine, ReadTheRealSystem)
{
    const auto readers = makeSystemReaders();
    ASSERT_TRUE(readers->cpuTicks());
    const auto memory = readers->memory();
    ASSERT_TRUE(memory);
    EXPECT_GT(memory->total, memory->apps);
    ASSERT_TRUE(readers->disk());
    // Checks only that the list could be read; it may be empty.
    EXPECT_TRUE(readers->interfaceCounters());
}

} // namespace
} // namespace brimtile
