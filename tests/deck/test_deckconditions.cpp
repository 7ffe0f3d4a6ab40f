#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "base/resources.h"
#include "base/translations.h"
#include "platform/filebookmark.h"
#include "platform/fake/fakeaudiooutput.h"
#include "platform/fake/fakeclipboard.h"
#include "platform/fake/fakeclock.h"
#include "platform/fake/fakeddcmonitor.h"
#include "platform/fake/fakeidleinhibitor.h"
#include "platform/fake/fakekeyinjector.h"
#include "platform/fake/fakelauncher.h"
#include "platform/fake/fakemediaplayers.h"
#include "platform/linux/i2cddcdisplays.h"
#include "platform/networklink.h"
#include "platform/systemreaders.h"
#include "core/appcore.h"
#include "deck/deckconditions.h"
#include "support/testsupport.h"

using namespace brimtile;
using namespace std::chrono_literals;

namespace {

QString machineRoot(const char *name)
{
    return test::testsDir() + QStringLiteral("/deck/data/machines/") + QString::fromUtf8(name);
}

// The deck server built as the app builds it, over one file-system root:
// the system readers and the network link take the root the way the app
// gives them "/", and the display search reads the root's drm folder and
// device nodes. No deck conditions are given, so the core takes the live
// ones. Only the desktop services that no condition asks are fakes.
struct MachineCore {
    FakeClock clock;
    TranslationTables translations{resourcesDir()};
    std::unique_ptr<SystemReaders> readers;
    std::unique_ptr<NetworkLink> network;
    std::unique_ptr<AppCore> core;

    explicit MachineCore(const QString &root, std::shared_ptr<DdcDisplays> displays = {})
        : readers(makeSystemReaders(root))
        , network(makeNetworkLink(root))
    {
        AppCore::Environment env;
        env.clock = &clock;
        env.desktop.launcher = std::make_shared<FakeLauncher>();
        env.desktop.clipboard = std::make_shared<FakeClipboard>();
        env.desktop.keys = std::make_shared<FakeKeyInjector>();
        env.desktop.players = std::make_shared<FakeMediaPlayers>();
        env.desktop.audio = std::make_shared<FakeAudioOutput>();
        env.desktop.displays = displays ? std::move(displays)
                                        : std::make_shared<I2cDdcDisplays>(root + QStringLiteral("/sys/class/drm"),
                                                                           root + QStringLiteral("/dev"));
        env.desktop.inhibitor = std::make_shared<FakeIdleInhibitor>();
        env.desktop.sleeper = [](std::chrono::milliseconds) {};
        env.readers = readers.get();
        env.network = network.get();
        env.language = QStringLiteral("pt-BR");
        env.translations = &translations;
        core = std::make_unique<AppCore>(std::move(env));
    }

    const DeckConditions &conditions() const { return core->visibility().conditions(); }
    DeckVisibility::Snapshot compute() const { return core->visibility().compute(); }
};

// The network link's first update comes through the event loop.
void letTheLinkUpdate()
{
    test::spin(50ms);
}

} // namespace

// MARK: the machine's live facts through the app's wiring

struct MachineCase {
    const char *machine;
    bool onBattery;
    bool networkUp;
    bool gpuReadable;
};

static void PrintTo(const MachineCase &c, std::ostream *os)
{
    *os << c.machine;
}

class LiveConditions : public ::testing::TestWithParam<MachineCase> {};

TEST_P(LiveConditions, TheAppsWiringReadsTheFixtureTree)
{
    const MachineCase &c = GetParam();
    const QString root = machineRoot(c.machine);
    ASSERT_TRUE(QFileInfo(root).isDir()) << root.toStdString();
    MachineCore machine(root);

    // Until the link's first update the network reads as up, whatever the
    // interfaces say.
    EXPECT_FALSE(machine.compute().hiddenWidgets.contains(QStringLiteral("network")));
    EXPECT_TRUE(machine.core->visibility().last().has_value());
    letTheLinkUpdate();

    const DeckConditions &conditions = machine.conditions();
    EXPECT_EQ(conditions.isOnBattery(), c.onBattery);
    EXPECT_EQ(conditions.hasNetwork(), c.networkUp);
    EXPECT_EQ(conditions.canReadGPU(), c.gpuReadable);
    // One battery rule: the deck's test and the stats reading agree.
    const auto battery = machine.core->monitor().battery();
    EXPECT_EQ(battery && !battery->plugged, c.onBattery);

    // With every setting at its default, the widgets follow the tree.
    const QStringList hidden = machine.compute().hiddenWidgets;
    EXPECT_EQ(hidden.contains(QStringLiteral("network")), !c.networkUp) << hidden.join(u' ').toStdString();
    EXPECT_EQ(hidden.contains(QStringLiteral("battery")), !c.onBattery) << hidden.join(u' ').toStdString();
    EXPECT_EQ(hidden.contains(QStringLiteral("gpu")), !c.gpuReadable) << hidden.join(u' ').toStdString();
    // No fixture has a display channel that opens, connected monitors
    // included: the monitor-input button stays hidden.
    EXPECT_TRUE(machine.compute().hiddenActions.contains(QStringLiteral("monitor-input")));

    EXPECT_EQ(conditions.now(), machine.clock.now());
    machine.clock.advance(std::chrono::minutes(3));
    EXPECT_EQ(conditions.now(), machine.clock.now());
}

// laptop-on-mains: adapter online, a mouse battery that discharges, Wi-Fi up,
//   only the internal panel connected, a GPU that reports its load.
// laptop-on-battery: adapter offline; only bridges, veths and tunnels up; an
//   HDMI monitor connected without a display channel.
// laptop-usb-c: charging through a USB-C port; a USB Ethernet adapter whose
//   driver reports "unknown" with a carrier; a DisplayPort monitor without a
//   display channel.
// desktop: no battery of its own; wired Ethernet up; DVI and VGA monitors; an
//   idle GPU.
// no-adapter-discharging: a battery and no adapter entry; only a mobile
//   broadband link up; a VGA monitor.
// battery-absent: an empty battery bay; Ethernet down; no monitor connected.
// empty: no sysfs at all.
const MachineCase kMachineCases[] = {
    {"laptop-on-mains", false, true, true},
    {"laptop-on-battery", true, false, false},
    {"laptop-usb-c", false, true, false},
    {"desktop", false, true, true},
    {"no-adapter-discharging", true, false, false},
    {"battery-absent", false, false, false},
    {"empty", false, false, false},
};
INSTANTIATE_TEST_SUITE_P(Machines, LiveConditions, ::testing::ValuesIn(kMachineCases), [](const auto &info) {
    std::string name = info.param.machine;
    for (char &ch : name) {
        if (ch == '-')
            ch = '_';
    }
    return name;
});

TEST(LiveConditions, TheMonitorButtonShowsWhatTheToggleCanReach)
{
    // The visibility test and the toggle share one search for the display:
    // the button is shown exactly when a toggle would find a channel.
    auto displays = std::make_shared<FakeDdcDisplays>();
    displays->attached = false;
    MachineCore machine(machineRoot("empty"), displays);
    const auto toggle = [&] {
        std::optional<ActionResult> result;
        const auto action = machine.core->actions().action(QStringLiteral("monitor-input"));
        EXPECT_TRUE(action.has_value());
        machine.core->runner().run(action->kind, [&](ActionResult r) { result = std::move(r); });
        EXPECT_TRUE(test::waitUntil([&] { return result.has_value(); }));
        return result.value_or(ActionResult());
    };

    EXPECT_TRUE(machine.compute().hiddenActions.contains(QStringLiteral("monitor-input")));
    const ActionResult unplugged = toggle();
    ASSERT_TRUE(unplugged.has_value());
    EXPECT_EQ(unplugged->kind, ActionFailure::Kind::Unavailable);

    displays->attached = true;
    EXPECT_FALSE(machine.compute().hiddenActions.contains(QStringLiteral("monitor-input")));
    EXPECT_FALSE(toggle().has_value());
}

TEST(LiveConditions, AChannelThatCannotBeOpenedHidesTheMonitorButton)
{
    // An HDMI monitor reports itself connected and names its channel, but the
    // channel is no I2C device: the toggle could only fail, so the button
    // is hidden.
    QTemporaryDir root;
    test::writeFile(root.filePath(QStringLiteral("sys/class/drm/card0-HDMI-A-1/status")), "connected\n");
    QDir().mkpath(root.filePath(QStringLiteral("sys/class/drm/card0-HDMI-A-1/i2c-4")));
    test::writeFile(root.filePath(QStringLiteral("dev/i2c-4")), "");
    MachineCore machine(root.path());
    EXPECT_FALSE(machine.conditions().hasSwitchableMonitor());
    EXPECT_TRUE(machine.compute().hiddenActions.contains(QStringLiteral("monitor-input")));
}

// MARK: apps and files

TEST(LiveConditions, AppInstalledLooksInTheApplicationFolders)
{
    QTemporaryDir home;
    QTemporaryDir system;
    test::writeFile(home.filePath(QStringLiteral("applications/org.example.Mine.desktop")), "[Desktop Entry]\nType=Application\n");
    test::writeFile(system.filePath(QStringLiteral("applications/org.example.Shared.desktop")), "[Desktop Entry]\nType=Application\n");
    test::writeFile(home.filePath(QStringLiteral("elsewhere/org.example.Outside.desktop")), "[Desktop Entry]\n");
    test::ScopedEnv dataHome("XDG_DATA_HOME", home.path().toUtf8());
    test::ScopedEnv dataDirs("XDG_DATA_DIRS", system.path().toUtf8());
    MachineCore machine(machineRoot("empty"));
    const DeckConditions &conditions = machine.conditions();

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
    MachineCore machine(machineRoot("empty"));
    const DeckConditions &conditions = machine.conditions();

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
