/*
 * Checks switching a monitor's input, from the bytes sent to the threaded entry point, and how the
 * display channel is found on Linux. Table tests pin the packets, the replies and the input names.
 * The toggle tests run MonitorInput against a fake display that records what is written, with a
 * pause callback passed in so that waits can be recorded, shortened or skipped. A toggle reads the
 * current input, picks the other one and writes the set packet; without a reading, the input
 * remembered from an earlier successful toggle decides. The discovery tests build connector
 * folders in a temporary tree, so no real display is needed.
 */
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "actions/monitorinput.h"
#include "actions/runnertestsupport.h"
#include "platform/fake/fakeddcmonitor.h"
#include "platform/linux/i2cddcdisplays.h"
#include "support/testsupport.h"

using namespace brimtile;
using namespace std::chrono_literals;

namespace {

// Takes ints because values such as 0x82 would be a narrowing error in a braced list of signed
// char; the cast cuts each one to a byte.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// The checksum rule written out independently: 0x6E ^ 0x51 ^ every byte.
int checksumOf(std::initializer_list<int> values)
{
    // The start value is 0x3F, so that is the checksum of an empty packet. For the get packet,
    // 0x3F ^ 0x82 ^ 0x01 ^ 0x60 gives 0xDC.
    int sum = 0x6E ^ 0x51;
    for (int v : values)
        sum ^= v;
    // No mask is applied: the result fits in a byte only while every value passed in is between 0
    // and 255.
    return sum;
}

struct PacketCase {
    // Becomes part of the test's name, so it must be unique in its table and hold only letters,
    // digits and underscores.
    const char *name;
    QByteArray packet;
    QByteArray expected;
};

class DdcPackets : public ::testing::TestWithParam<PacketCase> {};

TEST_P(DdcPackets, AreBuiltWithTheirChecksum)
{
    // Compared as spaced hex so that a failure prints readable bytes.
    EXPECT_EQ(GetParam().packet.toHex(' '), GetParam().expected.toHex(' '));
}

// The value follows the code with its high byte first: 17 is sent as 0x00 0x11, and 0x0111 as 0x01
// 0x11 with checksum 0xC8. The first rows spell out their checksums, so a mistake shared by the
// code and checksumOf would still show.
INSTANTIATE_TEST_SUITE_P(
    Table, DdcPackets,
    ::testing::Values(
        PacketCase{"getInputSelect", MonitorInput::getPacket(0x60), bytes({0x82, 0x01, 0x60, 0xDC})},
        PacketCase{"setHdmi1", MonitorInput::setPacket(0x60, 17), bytes({0x84, 0x03, 0x60, 0x00, 0x11, 0xC9})},
        PacketCase{"setDisplayPort1", MonitorInput::setPacket(0x60, 15),
                   bytes({0x84, 0x03, 0x60, 0x00, 0x0F, 0xD7})},
        PacketCase{"setHdmi2", MonitorInput::setPacket(0x60, 18), bytes({0x84, 0x03, 0x60, 0x00, 0x12, 0xCA})},
        PacketCase{"setHighByte", MonitorInput::setPacket(0x60, 0x0111),
                   bytes({0x84, 0x03, 0x60, 0x01, 0x11, checksumOf({0x84, 0x03, 0x60, 0x01, 0x11})})},
        PacketCase{"checksumOfEmpty", MonitorInput::appendChecksum({}), bytes({0x3F})}),
    [](const auto &info) { return std::string(info.param.name); });

struct ReplyCase {
    const char *name;
    QByteArray reply;
    // Holds nullopt when the reply must give no value, which keeps that apart from a reading of 0.
    std::optional<quint16> expected;
};

class DdcReplies : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(DdcReplies, GiveTheCurrentValueOnlyWhenValid)
{
    EXPECT_EQ(MonitorInput::parseReply(GetParam().reply, 0x60), GetParam().expected);
}

// Counting from 0, the value sits in bytes 8 (high) and 9 (low): 0x01 and 0x11 give 273. The
// checksumIgnored row has zeros in front and two arbitrary bytes at the end and still gives 15, so
// a parser that began to check those bytes would fail here.
INSTANTIATE_TEST_SUITE_P(
    Table, DdcReplies,
    ::testing::Values(
        ReplyCase{"hdmi1", bytes({0x6E, 0x88, 0x02, 0x00, 0x60, 0x00, 0x00, 0xFF, 0x00, 0x11, 0x00}), 17},
        ReplyCase{"wholeValue", bytes({0x6E, 0x88, 0x02, 0x00, 0x60, 0x00, 0x00, 0xFF, 0x01, 0x11, 0x00}), 0x0111},
        ReplyCase{"unsupportedCode", bytes({0x6E, 0x88, 0x02, 0x01, 0x60, 0x00, 0x00, 0xFF, 0x00, 0x11}),
                  std::nullopt},
        ReplyCase{"otherCode", bytes({0x6E, 0x88, 0x02, 0x00, 0x10, 0x00, 0x00, 0xFF, 0x00, 0x11}), std::nullopt},
        ReplyCase{"notAReply", bytes({0x6E, 0x88, 0x03, 0x00, 0x60, 0x00, 0x00, 0xFF, 0x00, 0x11}), std::nullopt},
        ReplyCase{"shortReply", bytes({0x6E, 0x88, 0x02, 0x00}), std::nullopt},
        ReplyCase{"nothing", QByteArray(), std::nullopt},
        ReplyCase{"checksumIgnored", bytes({0, 0, 0x02, 0x00, 0x60, 9, 9, 9, 0x00, 0x0F, 0x77, 0x77}), 15}),
    [](const auto &info) { return std::string(info.param.name); });

struct NameCase {
    qint64 input;
    const char *expected;
};

// The lookup uses the whole number, not its low byte: 273 is 0x0111, whose low byte 17 alone would
// read "HDMI 1". Zero and negative numbers get the numbered form too.
TEST(MonitorInputNames, NameTheKnownInputsAndNumberTheRest)
{
    const NameCase cases[] = {{15, "DisplayPort 1"}, {16, "DisplayPort 2"}, {17, "HDMI 1"}, {18, "HDMI 2"},
                              {27, "USB-C"},         {3, "DVI 1"},          {4, "DVI 2"},   {1, "VGA"},
                              {273, "Entrada 273"},  {0, "Entrada 0"},      {-5, "Entrada -5"}};
    for (const NameCase &c : cases)
        EXPECT_EQ(MonitorInput::name(c.input), QString::fromUtf8(c.expected)) << c.input;
}

// A monitor input over the fake display, with the pauses recorded.
struct Rig {
    // Shared with the input below, so a test can change the display between two toggles.
    std::shared_ptr<FakeDdcDisplays> displays = std::make_shared<FakeDdcDisplays>();
    QList<int> pauses;
    // Must stay the last of the data members: its initialiser uses displays, and its callback
    // appends to pauses through this. Copying a Rig would leave the copy's callback pointing at
    // the first one.
    MonitorInput input{displays, [this](std::chrono::milliseconds d) { pauses << int(d.count()); }};
    FakeDdcMonitor &monitor() { return *displays->monitor; }
};

struct ToggleCase {
    const char *name;
    // Wider than a byte because a monitor may report a value with its high byte set, as in the
    // lowByteDecides row.
    quint16 current;
    qint64 first;
    qint64 second;
    quint16 target;
};

class MonitorToggle : public ::testing::TestWithParam<ToggleCase> {};

TEST_P(MonitorToggle, SwitchesToTheOtherInput)
{
    Rig rig;
    rig.monitor().input = GetParam().current;
    EXPECT_EQ(test::describe(rig.input.toggle(GetParam().first, GetParam().second)), QStringLiteral("ok"));
    EXPECT_EQ(rig.monitor().input, GetParam().target);
    ASSERT_EQ(rig.monitor().setPackets().size(), 2); // the set is written twice
    // Checks the packet itself as well as the fake's resulting input, so both the choice of target
    // and its encoding are covered.
    EXPECT_EQ(rig.monitor().setPackets().first(), MonitorInput::setPacket(0x60, GetParam().target));
}

// Only a reading equal to the first input leads to the second; anything else leads to the first,
// so 18 with the pair 15 and 17 goes to 15. The comparison uses the low byte: 0x010F has low byte
// 15, counts as being on the first input and goes to 18.
INSTANTIATE_TEST_SUITE_P(Table, MonitorToggle,
                         ::testing::Values(ToggleCase{"onFirstGoesToSecond", 15, 15, 17, 17},
                                           ToggleCase{"onSecondGoesToFirst", 17, 15, 17, 15},
                                           ToggleCase{"elsewhereGoesToFirst", 18, 15, 17, 15},
                                           ToggleCase{"lowByteDecides", 0x010F, 15, 18, 18},
                                           ToggleCase{"usbC", 27, 27, 17, 17}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(MonitorToggleTiming, PausesAsTheProtocolAsks)
{
    Rig rig;
    rig.monitor().input = 15;
    // A result converts to true when it carries a failure, so false here means that the toggle
    // succeeded.
    ASSERT_FALSE(rig.input.toggle(15, 18));
    // Get: 10, write, 10, write, 50, read; then set: 10, write, 10, write.
    EXPECT_EQ(rig.pauses, (QList<int>{10, 10, 50, 10, 10}));
    // A valid first reply ends the reading; further attempts would also add pauses to the list
    // above.
    EXPECT_EQ(rig.monitor().reads, 1);
}

TEST(MonitorToggleSilent, FallsBackToTheRememberedInput)
{
    Rig rig;
    rig.monitor().silent = true;
    // A value outside the pair, so that the checks below can only pass if a set was really
    // written.
    rig.monitor().input = 99;
    ASSERT_FALSE(rig.input.toggle(15, 18));
    EXPECT_EQ(rig.monitor().input, 18) << "nothing remembered: taken as on first";
    // Each attempt ends in a read, so a monitor that never answers costs the full number of
    // attempts before the fallback is used.
    EXPECT_EQ(rig.monitor().reads, MonitorInput::kReadAttempts);
    // The first toggle left 18 remembered, which is the second input of the pair, so this one goes
    // to 15.
    ASSERT_FALSE(rig.input.toggle(15, 18));
    EXPECT_EQ(rig.monitor().input, 15) << "the remembered input decides";
}

TEST(MonitorToggleSilent, AnErrorReplyCountsAsNoValueAfterAPause)
{
    Rig rig;
    rig.monitor().unsupported = true;
    // Already on the second input: a toggle that believed this value would go to 15. Ending on 18
    // shows that the error reply was dropped and the first input assumed.
    rig.monitor().input = 18;
    ASSERT_FALSE(rig.input.toggle(15, 18));
    EXPECT_EQ(rig.monitor().input, 18);
    // The fourth pause is 20, not the 10 that starts a set after a good reading, so it belongs to
    // the retry. Only the first attempt is pinned here.
    EXPECT_EQ(rig.pauses.mid(0, 4), (QList<int>{10, 10, 50, 20}));
    EXPECT_EQ(rig.monitor().reads, MonitorInput::kReadAttempts);
}

struct ToggleFailureCase {
    const char *name;
    // Runs on a fresh Rig before the toggle, to put the display in the state the row needs.
    std::function<void(Rig &)> arrange;
    qint64 first;
    qint64 second;
    ActionFailure expected;
    // False where the toggle must give up before anything is written.
    bool touchesBus;
};

TEST(MonitorToggleFailures, AreReportedWithTheirTexts)
{
    const ActionFailure none = ActionFailure::unavailable(QString::fromUtf8(
        "Nenhum monitor externo que aceite a troca de entrada está ligado ao Mac."));
    const ActionFailure refused = ActionFailure::failed(QString::fromUtf8("O monitor não aceitou a troca de entrada."));
    // 70000 is above 65535, the largest value the packet's two bytes can carry, and -1 is below 0.
    // Both are refused before any exchange, with the same text as a monitor that refuses the set.
    const ToggleFailureCase cases[] = {
        {"unplugged", [](Rig &r) { r.displays->attached = false; }, 15, 18, none, false},
        {"setRefused", [](Rig &r) { r.monitor().refuseSets = true; }, 15, 18, refused, true},
        {"firstOutOfRange", [](Rig &) {}, 70000, 18, refused, false},
        {"secondNegative", [](Rig &) {}, 15, -1, refused, false},
    };
    for (const ToggleFailureCase &c : cases) {
        Rig rig;
        c.arrange(rig);
        // The whole failure is compared, so a changed message text fails here as well as a changed
        // kind.
        EXPECT_EQ(rig.input.toggle(c.first, c.second), c.expected) << c.name;
        EXPECT_EQ(!rig.monitor().written.isEmpty(), c.touchesBus) << c.name;
        // Nothing was remembered: with the monitor silent, the next toggle
        // takes it as on the first input.
        rig.displays->attached = true;
        // Undoes what the row arranged, so the second toggle can succeed and show what was
        // remembered. Had a failed toggle left 18 behind, this one would go to 15.
        rig.monitor().refuseSets = false;
        rig.monitor().silent = true;
        rig.monitor().input = 99;
        ASSERT_FALSE(rig.input.toggle(15, 18)) << c.name;
        EXPECT_EQ(rig.monitor().input, 18) << c.name;
    }
}

TEST(MonitorCurrentInput, GivesTheWholeValue)
{
    Rig rig;
    rig.monitor().input = 0x0111;
    // Unlike the toggle's comparison, this keeps the high byte: 0x0111 is 273, not 17.
    EXPECT_EQ(rig.input.currentInput(), 273);
    rig.monitor().silent = true;
    // The value read just before is not given again; a silent monitor has no current input.
    EXPECT_EQ(rig.input.currentInput(), std::nullopt);
    rig.displays->attached = false;
    EXPECT_EQ(rig.input.currentInput(), std::nullopt);
    EXPECT_FALSE(rig.input.hasExternalDisplay());
}

TEST(MonitorToggleAsync, RunsOffTheMainThreadAndAnswersOnIt)
{
    auto displays = std::make_shared<FakeDdcDisplays>();
    displays->monitor->input = 15;
    std::thread::id exchangeThread;
    // The pause callback runs on the thread that does the exchange, which is how the test learns
    // that thread's id.
    MonitorInput input(displays, [&](std::chrono::milliseconds) { exchangeThread = std::this_thread::get_id(); });
    QObject context;
    std::optional<ActionResult> result;
    std::thread::id answerThread;
    input.toggleAsync(15, 17, &context, [&](ActionResult r) {
        result = r;
        answerThread = std::this_thread::get_id();
    });
    // The answer comes after the exchange, so both thread ids have been recorded once the result
    // is there.
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(test::describe(*result), QStringLiteral("ok"));
    EXPECT_NE(exchangeThread, std::this_thread::get_id());
    EXPECT_EQ(answerThread, std::this_thread::get_id());
    EXPECT_EQ(displays->monitor->input, 17);
}

TEST(MonitorToggleAsync, TwoTogglesAtOnceDoNotInterleave)
{
    auto displays = std::make_shared<FakeDdcDisplays>();
    displays->monitor->input = 15;
    // Real (short) pauses, so that unguarded exchanges would overlap.
    MonitorInput input(displays, [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d / 5); });
    QObject context;
    int answered = 0;
    // Only successes are counted, so a failed toggle makes the wait below run out instead of
    // passing unnoticed.
    for (int i = 0; i < 2; ++i)
        input.toggleAsync(15, 17, &context, [&](ActionResult r) { answered += r ? 0 : 1; });
    ASSERT_TRUE(test::waitUntil([&] { return answered == 2; }));
    // Serialised: the first goes 15 → 17, the second reads 17 and goes back.
    QList<QByteArray> sets = displays->monitor->setPackets();
    // Two toggles with two writes each. If both had read 15 before either wrote, all four packets
    // would ask for 17.
    ASSERT_EQ(sets.size(), 4);
    EXPECT_EQ(sets[0], MonitorInput::setPacket(0x60, 17));
    EXPECT_EQ(sets[1], MonitorInput::setPacket(0x60, 17));
    EXPECT_EQ(sets[2], MonitorInput::setPacket(0x60, 15));
    EXPECT_EQ(displays->monitor->input, 15);
}

TEST(MonitorToggleAsync, DropsTheAnswerWhenTheContextIsGone)
{
    auto displays = std::make_shared<FakeDdcDisplays>();
    MonitorInput input(displays, [](std::chrono::milliseconds) {});
    bool called = false;
    {
        // Destroyed at the end of this block, before the test waits for anything, so the answer
        // has no receiver left.
        QObject context;
        input.toggleAsync(15, 17, &context, [&](ActionResult) { called = true; });
    }
    // The toggle itself is not cancelled: both set packets are still written after the context is
    // gone.
    ASSERT_TRUE(test::waitUntil([&] { return displays->monitor->setPackets().size() == 2; }));
    // Gives a late answer time to arrive before checking that none did.
    test::spin(50ms);
    EXPECT_FALSE(called);
}

// Display connectors as the kernel lists them, built in a temporary tree.
struct Connector {
    // The folder name, such as card0-HDMI-A-1. Its form tells external connectors from built-in
    // panels and from entries that are not connectors.
    const char *name;
    const char *status;
    const char *ddcTarget;   // "ddc" link target name, or nullptr
    const char *auxChannel;  // an i2c-N child folder, or nullptr
};

struct DiscoveryCase {
    const char *name;
    std::vector<Connector> connectors;
    const char *expectedChannel; // nullptr: none
};

class DdcDiscovery : public ::testing::TestWithParam<DiscoveryCase> {};

TEST_P(DdcDiscovery, FindsTheFirstConnectedExternalDisplay)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // Created only through the connector folders below, so the row without connectors also covers
    // a missing drm folder.
    const QString drm = root.filePath(QStringLiteral("drm"));
    const QString bus = root.filePath(QStringLiteral("bus"));
    QDir().mkpath(bus);
    for (const Connector &c : GetParam().connectors) {
        const QString folder = drm + QLatin1Char('/') + QLatin1String(c.name);
        QDir().mkpath(folder);
        // Ends in a newline, so the reader has to trim it before comparing with "connected".
        test::writeFile(folder + QStringLiteral("/status"), QByteArray(c.status) + '\n');
        if (c.ddcTarget) {
            const QString target = bus + QLatin1Char('/') + QLatin1String(c.ddcTarget);
            QDir().mkpath(target);
            // Only the name of the link's target matters: a link to bus/i2c-5 must give dev/i2c-5.
            ASSERT_TRUE(QFile::link(target, folder + QStringLiteral("/ddc")));
        }
        if (c.auxChannel)
            QDir().mkpath(folder + QLatin1Char('/') + QLatin1String(c.auxChannel));
    }
    const QString dev = root.filePath(QStringLiteral("dev"));
    I2cDdcDisplays displays(drm, dev);
    const QString expected = GetParam().expectedChannel ? dev + QLatin1Char('/') + QLatin1String(GetParam().expectedChannel)
                                                        : QString();
    EXPECT_EQ(displays.externalDevicePath(), expected);
    // No device node behind the path here: nothing can be opened.
    EXPECT_EQ(displays.externalDisplay(), nullptr);
}

// In firstByNameWins the card1 folder is created first, yet card0-DP-3 sorts before it and wins,
// so the order must not come from the file system. The disconnectedSkipped row also covers the
// second way to a channel: DP-2 has no ddc link, and its child folder i2c-8 is used.
INSTANTIATE_TEST_SUITE_P(
    Table, DdcDiscovery,
    ::testing::Values(
        DiscoveryCase{"hdmiWithDdcLink", {{"card0-HDMI-A-1", "connected", "i2c-5", nullptr}}, "i2c-5"},
        DiscoveryCase{"builtInPanelSkipped",
                      {{"card0-eDP-1", "connected", "i2c-1", nullptr}, {"card0-LVDS-1", "connected", "i2c-2", nullptr}},
                      nullptr},
        DiscoveryCase{"disconnectedSkipped",
                      {{"card0-DP-1", "disconnected", "i2c-3", nullptr}, {"card0-DP-2", "connected", nullptr, "i2c-8"}},
                      "i2c-8"},
        DiscoveryCase{"firstByNameWins",
                      {{"card1-HDMI-A-2", "connected", "i2c-9", nullptr}, {"card0-DP-3", "connected", "i2c-4", nullptr}},
                      "i2c-4"},
        DiscoveryCase{"noChannel", {{"card0-VGA-1", "connected", nullptr, nullptr}}, nullptr},
        DiscoveryCase{"notAConnector", {{"renderD128", "connected", "i2c-6", nullptr}}, nullptr},
        DiscoveryCase{"nothing", {}, nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DdcDiscoveryFiles, AChannelThatIsNotAnI2cDeviceCannotBeOpened)
{
    QTemporaryDir root;
    const QString drm = root.filePath(QStringLiteral("drm/card0-HDMI-A-1"));
    // Makes the connector folder and its channel folder in one call.
    QDir().mkpath(drm + QStringLiteral("/i2c-4"));
    test::writeFile(drm + QStringLiteral("/status"), "connected\n");
    // A plain file where the device node should be: open works, the I2C
    // address cannot be set.
    test::writeFile(root.filePath(QStringLiteral("dev/i2c-4")), "");
    I2cDdcDisplays displays(root.filePath(QStringLiteral("drm")), root.filePath(QStringLiteral("dev")));
    // The path is found here, so the null display below comes from the opening step and not from
    // discovery.
    EXPECT_EQ(displays.externalDevicePath(), root.filePath(QStringLiteral("dev/i2c-4")));
    EXPECT_EQ(displays.externalDisplay(), nullptr);
}

} // namespace
