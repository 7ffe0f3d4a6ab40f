/*
 * Drives key pressing, volume changes, media keys and the keep-awake switch through fakes that
 * record what they are asked to do, so the tests touch no real keyboard, sound output or session.
 * A test sets the fake's answers first, then makes the call, then compares both the result and the
 * recorded calls. The order of those calls matters as much as their content, because a modifier
 * left down or an inhibition left held would outlive the action. The key map and the volume step
 * are plain functions and are checked directly against tables.
 */
#include <gtest/gtest.h>


#define XK_MISCELLANY
#define XK_LATIN1
#include <X11/XF86keysym.h>
#include <X11/keysymdef.h>

#include "actions/keepawake.h"
#include "actions/keypresser.h"
#include "actions/mediacontroller.h"
#include "actions/runnertestsupport.h"
#include "platform/fake/fakeaudiooutput.h"
#include "platform/fake/fakeclock.h"
#include "platform/fake/fakeidleinhibitor.h"
#include "platform/fake/fakekeyinjector.h"
#include "platform/fake/fakemediaplayers.h"
#include "platform/mackeymap.h"
#include "support/testsupport.h"

using namespace brimtile;

namespace {

// Builds the text the fake injector records for a press, so expected lists can be compared with
// its events as they are. up does the same for a release.
QString down(quint32 keysym)
{
    return QStringLiteral("down:") + FakeKeyInjector::name(keysym);
}
QString up(quint32 keysym)
{
    return QStringLiteral("up:") + FakeKeyInjector::name(keysym);
}

TEST(MacKeyMap, MapsTheNamedKeysOfTheShortcutRecorder)
{
    // Virtual key codes of the Mac keyboard and the key each one is.
    const std::pair<quint16, quint32> keys[] = {
        {0, XK_a},         {11, XK_b},      {8, XK_c},        {29, XK_0},       {18, XK_1},      {53, XK_Escape},
        {36, XK_Return},   {48, XK_Tab},    {49, XK_space},   {51, XK_BackSpace}, {117, XK_Delete}, {123, XK_Left},
        {124, XK_Right},   {125, XK_Down},  {126, XK_Up},     {115, XK_Home},   {119, XK_End},   {116, XK_Prior},
        {121, XK_Next},    {122, XK_F1},    {120, XK_F2},     {99, XK_F3},      {118, XK_F4},    {96, XK_F5},
        {97, XK_F6},       {98, XK_F7},     {100, XK_F8},     {101, XK_F9},     {109, XK_F10},   {103, XK_F11},
        {111, XK_F12},     {105, XK_F13},   {64, XK_F17},     {90, XK_F20},     {76, XK_KP_Enter}, {82, XK_KP_0},
        {92, XK_KP_9},     {27, XK_minus},  {24, XK_equal},   {44, XK_slash},   {50, XK_grave},  {55, XK_Super_L},
        {72, XF86XK_AudioRaiseVolume},
    };
    // The map returns an optional, so a code without an entry fails this comparison just as a
    // wrong keysym does.
    for (const auto &[code, keysym] : keys)
        EXPECT_EQ(keysymForMacKeyCode(code), keysym) << code;
    // Every letter and digit of the main block has a key.
    for (quint16 code : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 31, 32, 34, 35, 37, 38, 40, 45, 46,
                         18, 19, 20, 21, 22, 23, 25, 26, 28, 29})
        EXPECT_TRUE(keysymForMacKeyCode(code)) << code;
    EXPECT_EQ(keysymForMacKeyCode(63), std::nullopt) << "fn is no key of its own";
    EXPECT_EQ(keysymForMacKeyCode(0xFFFF), std::nullopt);
}

TEST(MacKeyMap, PressesModifiersInAFixedOrder)
{
    EXPECT_EQ(modifierKeysyms(0), QList<quint32>{});
    // The flags are joined with OR and carry no order, so the order comes from the function:
    // Control, Option as Alt, Shift, Command as Super. The press table below relies on it.
    EXPECT_EQ(modifierKeysyms(kModifierCommand | kModifierShift | kModifierOption | kModifierControl),
              (QList<quint32>{XK_Control_L, XK_Alt_L, XK_Shift_L, XK_Super_L}));
    // Caps lock, numeric pad and fn bits are no keys to hold.
    EXPECT_EQ(modifierKeysyms(kModifierShift | 0x10000 | 0x200000 | 0x800000), QList<quint32>{XK_Shift_L});
}

// One row of the press table: what is asked for, what the injector turns down, and the exact
// record of presses and releases that must remain.
struct PressCase {
    const char *name;
    quint16 keyCode;
    quint64 modifiers;
    // Keysyms the injector refuses to press. A refused press leaves no "down" event and needs no
    // "up".
    QSet<quint32> refused;
    QStringList expectedEvents;
    // False when a press is refused and also when the key code has no keysym; both end in the same
    // failure message.
    bool ok;
};

class KeyPresserPress : public ::testing::TestWithParam<PressCase> {};

TEST_P(KeyPresserPress, SendsTheKeysAndReleasesWhateverWasPressed)
{
    auto injector = std::make_shared<FakeKeyInjector>();
    // Set before the press, since the presser meets the refusal while it is part way through the
    // sequence.
    injector->refused = GetParam().refused;
    FakeClock clock;
    KeyPresser presser(injector, nullptr, clock);
    const ActionResult result = test::pressKeys(presser, GetParam().keyCode, GetParam().modifiers);
    // Compared on failure as well, because a failed shortcut must still let go of the modifiers it
    // already holds.
    EXPECT_EQ(injector->events, GetParam().expectedEvents);
    if (GetParam().ok)
        EXPECT_EQ(result, std::nullopt);
    else
        EXPECT_EQ(result, ActionFailure::failed(QString::fromUtf8("O Mac não deixou apertar este atalho.")));
}

// Releases run in the reverse order of the presses. In the last row Control and Alt go down, Super
// is refused, and Alt and Control come up again without the letter being tried. Key code 63 has no
// keysym, so there not even the requested Shift is pressed: the key is looked up before anything
// goes down.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyPresserPress,
    ::testing::Values(
        PressCase{"plainKey", 0, 0, {}, {down(XK_a), up(XK_a)}, true},
        PressCase{"shiftEscape", 53, kModifierShift, {},
                  {down(XK_Shift_L), down(XK_Escape), up(XK_Escape), up(XK_Shift_L)}, true},
        PressCase{"commandOptionT", 17, kModifierCommand | kModifierOption, {},
                  {down(XK_Alt_L), down(XK_Super_L), down(XK_t), up(XK_t), up(XK_Super_L), up(XK_Alt_L)}, true},
        PressCase{"unknownKeyPressesNothing", 63, kModifierShift, {}, {}, false},
        PressCase{"refusedKeyReleasesModifiers", 0, kModifierControl | kModifierShift, {XK_a},
                  {down(XK_Control_L), down(XK_Shift_L), up(XK_Shift_L), up(XK_Control_L)}, false},
        PressCase{"refusedModifierReleasesTheOnesBefore", 0, kModifierControl | kModifierOption | kModifierCommand,
                  {XK_Super_L}, {down(XK_Control_L), down(XK_Alt_L), up(XK_Alt_L), up(XK_Control_L)}, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(KeyPresserPermission, WithoutKeyInjectionNothingIsSent)
{
    auto injector = std::make_shared<FakeKeyInjector>();
    injector->available = false;
    FakeClock clock;
    KeyPresser presser(injector, nullptr, clock);
    EXPECT_FALSE(presser.canPress());
    EXPECT_FALSE(presser.canAsk());
    // The kind is unavailable here, not failed as for a refused key, so a caller can tell a
    // missing permission from a press that went wrong.
    EXPECT_EQ(test::pressKeys(presser, 0, kModifierShift),
              ActionFailure::unavailable(QString::fromUtf8("O Brimtile precisa da permissão de Acessibilidade no Mac "
                                                           "para apertar atalhos. Veja em Botões, na janela do Brimtile.")));
    EXPECT_TRUE(injector->events.isEmpty());
}

struct StepCase {
    double volume;
    bool up;
    double expected;
};

TEST(MediaVolumeStep, StaysWithinRangeAndNeverMovesAgainstTheDirection)
{
    // A step is 1/16, or 0.0625: 0.5 goes to 0.5625 or 0.4375, 0.97 stops at 1.0 and 0.03 stops at
    // 0.0. A volume already above 1.0 is left alone on the way up, since cutting 1.5 to 1.0 would
    // make an "up" key lower the sound; on the way down it takes a normal step to 1.4375.
    const StepCase cases[] = {
        {0.5, true, 0.5625}, {0.5, false, 0.4375}, {0.97, true, 1.0},   {0.03, false, 0.0}, {1.0, true, 1.0},
        {0.0, false, 0.0},   {1.5, true, 1.5},     {1.5, false, 1.4375}, {1.02, true, 1.02},
    };
    for (const StepCase &c : cases)
        EXPECT_DOUBLE_EQ(MediaController::steppedVolume(c.volume, c.up), c.expected) << c.volume << " up=" << c.up;
}

// One row of the volume table. The rows rely on the fake starting out present, unmuted and at
// volume 0.5; arrange changes only what the row is about.
struct VolumeCase {
    const char *name;
    std::function<void(FakeAudioOutput &)> arrange;
    MediaControl control;
    // Empty when the output offers no volume control; mutedAfter works the same way for mute.
    std::optional<double> volumeAfter;
    std::optional<bool> mutedAfter;
    QString failure; // "" for success
    bool unavailable;
};

class MediaChangeVolume : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(MediaChangeVolume, ChangesTheDefaultOutput)
{
    auto audio = std::make_shared<FakeAudioOutput>();
    GetParam().arrange(*audio);
    MediaController media(std::make_shared<FakeMediaPlayers>(), std::make_shared<FakeKeyInjector>(), audio);
    const ActionResult result = media.changeVolume(GetParam().control);
    if (GetParam().failure.isEmpty()) {
        EXPECT_EQ(result, std::nullopt) << test::describe(result).toStdString();
    } else {
        ASSERT_TRUE(result);
        EXPECT_EQ(result->message, GetParam().failure);
        EXPECT_EQ(result->kind, ActionFailure::Kind::Unavailable);
    }
    // Without an output there is no state to compare, so that row checks the result alone.
    if (audio->present) {
        EXPECT_EQ(audio->volume, GetParam().volumeAfter);
        EXPECT_EQ(audio->muted, GetParam().mutedAfter);
    }
}

const QString kNoOutput = QString::fromUtf8("O Mac não tem uma saída de som agora.");
// Shared by three cases: no volume control, a refused volume change and no mute control.
const QString kNotAdjustable = QString::fromUtf8("Esta saída de som não deixa mudar o volume pelo Mac.");

// A volume key also lifts the mute, in either direction, while a step down to 0.0 does not set it.
// The mute key leaves the volume at 0.5. A refused change must leave both values as they were.
INSTANTIATE_TEST_SUITE_P(
    Table, MediaChangeVolume,
    ::testing::Values(
        VolumeCase{"up", [](FakeAudioOutput &) {}, MediaControl::volumeUp, 0.5625, false, {}, false},
        VolumeCase{"downToZero", [](FakeAudioOutput &a) { a.volume = 0.03; }, MediaControl::volumeDown, 0.0, false,
                   {}, false},
        VolumeCase{"upUnmutesFirst", [](FakeAudioOutput &a) { a.muted = true; }, MediaControl::volumeUp, 0.5625,
                   false, {}, false},
        VolumeCase{"unmuteRefusedStillChanges",
                   [](FakeAudioOutput &a) {
                       a.muted = true;
                       // The refused unmute is not reported: the volume still drops one step to
                       // 0.4375, the output stays muted and the result is success.
                       a.refuseMute = true;
                   },
                   MediaControl::volumeDown, 0.4375, true, {}, false},
        VolumeCase{"muteToggles", [](FakeAudioOutput &) {}, MediaControl::mute, 0.5, true, {}, false},
        VolumeCase{"muteUnmutes", [](FakeAudioOutput &a) { a.muted = true; }, MediaControl::mute, 0.5, false, {},
                   false},
        VolumeCase{"noOutput", [](FakeAudioOutput &a) { a.present = false; }, MediaControl::volumeUp, {}, {},
                   kNoOutput, true},
        VolumeCase{"noVolumeControl", [](FakeAudioOutput &a) { a.volume.reset(); }, MediaControl::volumeUp, {},
                   false, kNotAdjustable, true},
        VolumeCase{"volumeRefused", [](FakeAudioOutput &a) { a.refuseVolume = true; }, MediaControl::volumeDown,
                   0.5, false, kNotAdjustable, true},
        VolumeCase{"noMuteControl", [](FakeAudioOutput &a) { a.muted.reset(); }, MediaControl::mute, 0.5, {},
                   kNotAdjustable, true}),
    [](const auto &info) { return std::string(info.param.name); });

// The way to press keys: none at all (a Wayland session), one that takes no
// keys now, one that does.
enum class Keys { None, Unavailable, Available };

struct MediaKeyCase {
    const char *name;
    // The table takes 16 as play/pause, 17 as next and 18 as previous; 19 is refused before a
    // player or the keyboard is asked.
    int keyType;
    MediaPlayers::Outcome playerOutcome;
    Keys keys;
    QStringList expectedKeys;
    // The first command the players receive, or empty when they are not asked. It is filled in
    // even for NoPlayer, because the players are tried before the keyboard.
    std::optional<MediaPlayers::Command> expectedCommand;
    ActionResult expected;
};

TEST(MediaKeys, GoToThePlayerOrFallBackToTheKeyboard)
{
    const auto permission = ActionFailure::unavailable(QString::fromUtf8(
        "O Brimtile precisa da permissão de Acessibilidade no Mac para as teclas de mídia. Veja em Botões, na janela do Brimtile."));
    const auto refused = ActionFailure::failed(QString::fromUtf8("O Mac não deixou apertar esta tecla de mídia."));
    const auto noPlayer = ActionFailure::unavailable(QString::fromUtf8("Nenhum player de mídia foi encontrado para esta tecla."));
    using O = MediaPlayers::Outcome;
    using C = MediaPlayers::Command;
    // Only NoPlayer leads on to the keyboard. With key type 17 the players get Next, answer
    // NoPlayer, and then AudioNext goes down and up. Failed ends with the refusal and presses no
    // key, although one could be pressed.
    const MediaKeyCase cases[] = {
        {"playPauseToPlayer", 16, O::Sent, Keys::Available, {}, C::PlayPause, std::nullopt},
        {"nextToPlayer", 17, O::Sent, Keys::Available, {}, C::Next, std::nullopt},
        {"previousToPlayer", 18, O::Sent, Keys::Available, {}, C::Previous, std::nullopt},
        {"playerRefused", 16, O::Failed, Keys::Available, {}, C::PlayPause, refused},
        {"noPlayerPressesTheKey", 17, O::NoPlayer, Keys::Available,
         {down(XF86XK_AudioNext), up(XF86XK_AudioNext)}, C::Next, std::nullopt},
        {"noPlayerKeysNotTaken", 18, O::NoPlayer, Keys::Unavailable, {}, C::Previous, permission},
        // Nothing to ask for where no key can be pressed: no player is the answer.
        {"noPlayerNoWayToPressKeys", 16, O::NoPlayer, Keys::None, {}, C::PlayPause, noPlayer},
        {"playerWithoutAWayToPressKeys", 17, O::Sent, Keys::None, {}, C::Next, std::nullopt},
        {"notAMediaKey", 19, O::Sent, Keys::Available, {}, std::nullopt, refused},
    };
    for (const MediaKeyCase &c : cases) {
        auto players = std::make_shared<FakeMediaPlayers>();
        players->outcome = c.playerOutcome;
        auto keys = std::make_shared<FakeKeyInjector>();
        keys->available = c.keys == Keys::Available;
        // For Keys::None the controller gets no injector, but the fake still exists so that its
        // empty event list can be checked below.
        MediaController media(players, c.keys == Keys::None ? nullptr : keys, std::make_shared<FakeAudioOutput>());
        // Two optionals in one: the outer one tells whether the callback ran, the inner one is
        // empty on success.
        std::optional<ActionResult> result;
        media.pressMediaKey(c.keyType, [&](ActionResult r) { result = r; });
        // The fakes answer at once, so the callback must have run by now; the loop does not wait
        // for it.
        ASSERT_TRUE(result.has_value()) << c.name;
        EXPECT_EQ(*result, c.expected) << c.name << ": " << test::describe(*result).toStdString();
        EXPECT_EQ(keys->events, c.expectedKeys) << c.name;
        EXPECT_EQ(players->commands.isEmpty() ? std::nullopt : std::optional(players->commands.first()),
                  c.expectedCommand)
            << c.name;
    }
}

TEST(KeepAwakeSwitch, HoldsOneInhibitionAndReportsRealChangesOnly)
{
    auto inhibitor = std::make_shared<FakeIdleInhibitor>();
    KeepAwake keepAwake(inhibitor, QStringLiteral("Brimtile: Manter acordado"));
    int changed = 0;
    QObject::connect(&keepAwake, &KeepAwake::isActiveChanged, [&] { ++changed; });
    QList<bool> callbacks;
    // Reads the state from inside the signal, so isActive must already hold the new value when the
    // signal is emitted.
    QObject::connect(&keepAwake, &KeepAwake::isActiveChanged, [&] { callbacks << keepAwake.isActive(); });

    EXPECT_TRUE(test::switchKeepAwake(keepAwake, true));
    // Switching on again succeeds without a second inhibit call or a second signal, as the checks
    // below show.
    EXPECT_TRUE(test::switchKeepAwake(keepAwake, true));
    EXPECT_TRUE(keepAwake.isActive());
    EXPECT_NE(keepAwake.assertion(), 0u);
    EXPECT_EQ(inhibitor->calls, QStringList{QStringLiteral("inhibit:Brimtile: Manter acordado")});
    EXPECT_EQ(callbacks, QList<bool>{true});
    EXPECT_EQ(changed, 1);

    // Kept before switching off, because the assertion goes back to 0, which means nothing is
    // held.
    const quint32 cookie = keepAwake.assertion();
    EXPECT_TRUE(test::switchKeepAwake(keepAwake, false));
    EXPECT_EQ(inhibitor->calls.last(), QStringLiteral("release:%1").arg(cookie));
    EXPECT_EQ(keepAwake.assertion(), 0u);
    EXPECT_EQ(callbacks, (QList<bool>{true, false}));
    EXPECT_EQ(changed, 2);
}

TEST(KeepAwakeSwitch, SwitchesAskedForWhileOneWaitsTakeTheirTurn)
{
    auto inhibitor = std::make_shared<FakeIdleInhibitor>();
    // The fake now keeps its answers back until answerPending, which leaves the first switch
    // unfinished while the second is asked for.
    inhibitor->hold = true;
    KeepAwake keepAwake(inhibitor, QStringLiteral("r"));
    QList<bool> answers;
    keepAwake.toggle([&](bool ok) { answers << ok; });
    keepAwake.toggle([&](bool ok) { answers << ok; });
    // The second toggle waits for the first one's answer.
    EXPECT_TRUE(keepAwake.isSwitching());
    EXPECT_FALSE(keepAwake.isActive());
    EXPECT_EQ(inhibitor->calls, QStringList{QStringLiteral("inhibit:r")});
    EXPECT_TRUE(answers.isEmpty());

    inhibitor->answerPending();
    // The first answer completes the inhibition and at once starts the waiting toggle. That toggle
    // picks its direction only now: it sees the active state and releases cookie 1. Had it chosen
    // when it was asked for, both toggles would have switched on. The state stays active until the
    // release is answered too.
    EXPECT_TRUE(keepAwake.isActive());
    EXPECT_EQ(answers, QList<bool>{true});
    EXPECT_EQ(inhibitor->calls, (QStringList{QStringLiteral("inhibit:r"), QStringLiteral("release:1")}));

    inhibitor->answerPending();
    EXPECT_FALSE(keepAwake.isActive());
    EXPECT_FALSE(keepAwake.isSwitching());
    EXPECT_EQ(answers, (QList<bool>{true, true}));
}

struct KeepAwakeRefusal {
    const char *name;
    bool refuseInhibit;
    // Gone counts as switched off, since the service that held the inhibition no longer exists.
    // Refused means it is still held.
    IdleInhibitor::Release releaseAnswer;
    bool turnOffWorks;
};

TEST(KeepAwakeSwitch, RefusalsAndVanishedServices)
{
    const KeepAwakeRefusal cases[] = {
        {"released", false, IdleInhibitor::Release::Released, true},
        {"serviceGone", false, IdleInhibitor::Release::Gone, true},
        {"releaseRefused", false, IdleInhibitor::Release::Refused, false},
    };
    for (const KeepAwakeRefusal &c : cases) {
        auto inhibitor = std::make_shared<FakeIdleInhibitor>();
        inhibitor->releaseAnswer = c.releaseAnswer;
        KeepAwake keepAwake(inhibitor, QStringLiteral("r"));
        // Switched on before the signal is connected, so the count below covers the switch off
        // alone.
        ASSERT_TRUE(test::switchKeepAwake(keepAwake, true)) << c.name;
        int changed = 0;
        QObject::connect(&keepAwake, &KeepAwake::isActiveChanged, [&] { ++changed; });
        EXPECT_EQ(test::switchKeepAwake(keepAwake, false), c.turnOffWorks) << c.name;
        EXPECT_EQ(keepAwake.isActive(), !c.turnOffWorks) << c.name;
        // After a refused release the cookie must be kept; without it the inhibition could not be
        // released later.
        EXPECT_EQ(keepAwake.assertion() != 0, !c.turnOffWorks) << c.name;
        EXPECT_EQ(changed, c.turnOffWorks ? 1 : 0) << c.name;
    }

    // The other direction: a refused inhibition leaves the switch off, with no cookie and no
    // signal, so listeners never see a short flicker to on.
    auto refusing = std::make_shared<FakeIdleInhibitor>();
    refusing->refuseInhibit = true;
    KeepAwake keepAwake(refusing, QStringLiteral("r"));
    int changed = 0;
    QObject::connect(&keepAwake, &KeepAwake::isActiveChanged, [&] { ++changed; });
    bool called = false;
    QObject::connect(&keepAwake, &KeepAwake::isActiveChanged, [&] { called = true; });
    EXPECT_FALSE(test::switchKeepAwake(keepAwake, true));
    EXPECT_FALSE(keepAwake.isActive());
    EXPECT_EQ(keepAwake.assertion(), 0u);
    EXPECT_FALSE(called);
    EXPECT_EQ(changed, 0);
}

TEST(KeepAwakeSwitch, NamesItselfInTheAppLanguage)
{
    EXPECT_EQ(KeepAwake::defaultReason(), QStringLiteral("Brimtile: Manter acordado"));
}

} // namespace
