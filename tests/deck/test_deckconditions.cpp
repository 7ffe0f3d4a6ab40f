#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "actions/filebookmark.h"
#include "platform/fake/fakeclock.h"
#include "platform/linux/sysfsmachinestate.h"
#include "deck/deckconditions.h"
#include "support/testsupport.h"

using namespace brimtile;

namespace {

QString machineRoot(const char *name)
{
    return test::testsDir() + QStringLiteral("/deck/data/machines/") + QString::fromUtf8(name);
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const QByteArray &value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace

// MARK: the machine's live facts on fixture trees

struct MachineCase {
    const char *machine;
    bool onBattery;
    bool networkUp;
    bool switchableMonitor;
    bool gpuReadable;
};

static void PrintTo(const MachineCase &c, std::ostream *os)
{
    *os << c.machine;
}

class LiveConditions : public ::testing::TestWithParam<MachineCase> {};

TEST_P(LiveConditions, ReadTheFixtureTree)
{
    const MachineCase &c = GetParam();
    const QString root = machineRoot(c.machine);
    ASSERT_TRUE(QFileInfo(root).isDir()) << root.toStdString();

    const SysfsMachineState machine(root + QStringLiteral("/sys"));
    EXPECT_EQ(machine.isOnBattery(), c.onBattery);
    EXPECT_EQ(machine.isNetworkUp(), c.networkUp);
    EXPECT_EQ(machine.hasSwitchableMonitor(), c.switchableMonitor);

    FakeClock clock;
    const DeckConditions conditions = DeckConditions::live(clock, root);
    EXPECT_EQ(conditions.isOnBattery(), c.onBattery);
    EXPECT_EQ(conditions.hasNetwork(), c.networkUp);
    EXPECT_EQ(conditions.hasSwitchableMonitor(), c.switchableMonitor);
    EXPECT_EQ(conditions.canReadGPU(), c.gpuReadable);
    EXPECT_EQ(conditions.now(), clock.now());
    clock.advance(std::chrono::minutes(3));
    EXPECT_EQ(conditions.now(), clock.now());
}

// laptop-on-mains: adapter online, a mouse battery that discharges, Wi-Fi up,
//   only the internal panel connected, a GPU that reports its load.
// laptop-on-battery: adapter offline; only bridges, veths and tunnels up; an
//   HDMI monitor connected.
// laptop-usb-c: charging through a USB-C port; a USB Ethernet adapter whose
//   driver reports "unknown" with a carrier; a DisplayPort monitor.
// desktop: no battery of its own; wired Ethernet up; DVI and VGA monitors; an
//   idle GPU.
// no-adapter-discharging: a battery and no adapter entry; only a mobile
//   broadband link up; a VGA monitor (no input switching).
// battery-absent: an empty battery bay; Ethernet down; no monitor connected.
// empty: no sysfs at all.
const MachineCase kMachineCases[] = {
    {"laptop-on-mains", false, true, false, true},
    {"laptop-on-battery", true, false, true, false},
    {"laptop-usb-c", false, true, true, false},
    {"desktop", false, true, true, true},
    {"no-adapter-discharging", true, false, false, false},
    {"battery-absent", false, false, false, false},
    {"empty", false, false, false, false},
};
INSTANTIATE_TEST_SUITE_P(Machines, LiveConditions, ::testing::ValuesIn(kMachineCases), [](const auto &info) {
    std::string name = info.param.machine;
    for (char &ch : name) {
        if (ch == '-')
            ch = '_';
    }
    return name;
});

// MARK: apps and files

TEST(LiveConditions, AppInstalledLooksInTheApplicationFolders)
{
    QTemporaryDir home;
    QTemporaryDir system;
    test::writeFile(home.filePath(QStringLiteral("applications/org.example.Mine.desktop")), "[Desktop Entry]\nType=Application\n");
    test::writeFile(system.filePath(QStringLiteral("applications/org.example.Shared.desktop")), "[Desktop Entry]\nType=Application\n");
    test::writeFile(home.filePath(QStringLiteral("elsewhere/org.example.Outside.desktop")), "[Desktop Entry]\n");
    ScopedEnv dataHome("XDG_DATA_HOME", home.path().toUtf8());
    ScopedEnv dataDirs("XDG_DATA_DIRS", system.path().toUtf8());
    FakeClock clock;
    const DeckConditions conditions = DeckConditions::live(clock, machineRoot("empty"));

    const struct {
        const char *id;
        bool installed;
    } cases[] = {
        {"org.example.Mine", true},
        {"org.example.Shared", true},
        {"org.example.Shared.desktop", true},
        {"org.example.Missing", false},
        {"org.example.Outside", false},
        {"../elsewhere/org.example.Outside", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(conditions.isInstalled(QString::fromUtf8(c.id)), c.installed) << c.id;
}

TEST(LiveConditions, FilePresentFollowsTheBookmarkAndTheTrash)
{
    QTemporaryDir dir;
    const QString present = dir.filePath(QStringLiteral("docs/report.txt"));
    const QString trashed = dir.filePath(QStringLiteral(".Trash/report.txt"));
    const QString folder = dir.filePath(QStringLiteral("docs"));
    test::writeFile(present, "x");
    test::writeFile(trashed, "x");
    FakeClock clock;
    const DeckConditions conditions = DeckConditions::live(clock, machineRoot("empty"));

    const struct {
        QString path;
        bool exists;
    } cases[] = {
        {present, true},
        {folder, true},
        {trashed, false},
        {dir.filePath(QStringLiteral("docs/gone.txt")), false},
    };
    for (const auto &c : cases) {
        const auto bookmark = FileBookmark::make(c.path);
        ASSERT_TRUE(bookmark.has_value()) << c.path.toStdString();
        EXPECT_EQ(conditions.fileExists(*bookmark), c.exists) << c.path.toStdString();
    }
    EXPECT_FALSE(conditions.fileExists(QByteArray("relative/report.txt")));
    EXPECT_FALSE(conditions.fileExists(QByteArray()));

    // The same bookmark follows the file as it comes and goes.
    const auto bookmark = FileBookmark::make(present);
    ASSERT_TRUE(QFile::remove(present));
    EXPECT_FALSE(conditions.fileExists(*bookmark));
    test::writeFile(present, "back");
    EXPECT_TRUE(conditions.fileExists(*bookmark));
}
