// The shortcut recorder: what a key press records, that the key presser
// presses the same keys again, and that recording takes the keys from the
// whole application only while it lasts.

#include <gtest/gtest.h>

#include <memory>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QSignalSpy>

#define XK_MISCELLANY
#define XK_LATIN1
#include <X11/XF86keysym.h>
#include <X11/keysymdef.h>

#include <linux/input-event-codes.h>

#include "actions/keypresser.h"
#include "base/resources.h"
#include "base/translations.h"
#include "shortcutrecordermodel.h"
#include "actions/runnertestsupport.h"
#include "platform/fake/fakeclock.h"
#include "platform/fake/fakekeyinjector.h"
#include "platform/mackeymap.h"

using namespace brimtile;

namespace {

using Outcome = ShortcutRecorderModel::Outcome;

// A key press as the desktop delivers it: evdev is the physical key's code
// (0 for none, as the offscreen platform and synthetic input give).
QKeyEvent keyPress(int key, Qt::KeyboardModifiers modifiers, quint32 evdev = 0, QEvent::Type type = QEvent::KeyPress)
{
    // Native scan codes on X11 and Wayland are the evdev code plus 8, so KEY_ESC, 1, arrives as 9.
    // Zero has to stay zero: 8 would look like a real scan code instead of none.
    return QKeyEvent(type, key, modifiers, evdev ? evdev + 8 : 0, 0, 0);
}

// One row drives both halves of the round trip: the first fields build the key event, the middle
// ones are what the recorder must store, and the keysyms are what the presser must send for those
// stored values.
struct RoundTrip {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores only.
    const char *name;
    // What Qt reports after the layout and Shift have acted: Shift+5 arrives as Key_Percent, not
    // Key_5.
    int qtKey;
    Qt::KeyboardModifiers qtModifiers;
    // With 0 the recorder has just qtKey and the modifiers to find the key by, and must reach the
    // same code.
    quint32 evdev;
    // Zero is a real code here, the A key, so it cannot be used to mean "no key".
    quint16 keyCode;
    // A sum of flags: 0x20000 Shift, 0x40000 Control, 0x80000 Alt, 0x100000 Super. Control, Alt
    // and Super together make 0x1C0000.
    quint64 modifiers;
    const char16_t *display;
    quint32 keysym;                 // the key the presser presses
    QList<quint32> modifierKeysyms; // held around it, in pressing order
};

// Several keys come twice, with and without a scan code, and must give the same stored shortcut.
// The recorded key is the physical one: Key_Percent is stored as the 5 key with Shift, so pressing
// it again yields the percent sign without a second Shift.
const RoundTrip kRoundTrips[] = {
    {"ctrlAltSuperK", Qt::Key_K, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier, KEY_K, 40, 0x1C0000,
     u"⌃⌥⌘K", XK_k, {XK_Control_L, XK_Alt_L, XK_Super_L}},
    {"ctrlAltSuperKWithoutScanCode", Qt::Key_K, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier, 0, 40,
     0x1C0000, u"⌃⌥⌘K", XK_k, {XK_Control_L, XK_Alt_L, XK_Super_L}},
    {"superReturn", Qt::Key_Return, Qt::MetaModifier, KEY_ENTER, 36, 0x100000, u"⌘↩", XK_Return, {XK_Super_L}},
    {"shiftSpace", Qt::Key_Space, Qt::ShiftModifier, KEY_SPACE, 49, 0x20000, u"⇧Espaço", XK_space, {XK_Shift_L}},
    {"shiftFiveGivesPercent", Qt::Key_Percent, Qt::ShiftModifier, KEY_5, 23, 0x20000, u"⇧5", XK_5, {XK_Shift_L}},
    {"shiftFiveWithoutScanCode", Qt::Key_Percent, Qt::ShiftModifier, 0, 23, 0x20000, u"⇧5", XK_5, {XK_Shift_L}},
    {"superFive", Qt::Key_5, Qt::MetaModifier, KEY_5, 23, 0x100000, u"⌘5", XK_5, {XK_Super_L}},
    {"shiftEscape", Qt::Key_Escape, Qt::ShiftModifier, KEY_ESC, 53, 0x20000, u"⇧⎋", XK_Escape, {XK_Shift_L}},
    {"ctrlEscapeWithoutScanCode", Qt::Key_Escape, Qt::ControlModifier, 0, 53, 0x40000, u"⌃⎋", XK_Escape,
     {XK_Control_L}},
    {"functionKey", Qt::Key_F5, Qt::NoModifier, KEY_F5, 96, 0, u"F5", XK_F5, {}},
    {"functionKeyWithoutScanCode", Qt::Key_F13, Qt::NoModifier, 0, 105, 0, u"F13", XK_F13, {}},
    {"keypadEnter", Qt::Key_Enter, Qt::KeypadModifier, KEY_KPENTER, 76, 0, u"⌤", XK_KP_Enter, {}},
    {"keypadSevenWithoutScanCode", Qt::Key_7, Qt::KeypadModifier | Qt::ControlModifier, 0, 89, 0x40000, u"⌃7",
     XK_KP_7, {XK_Control_L}},
    {"shiftTabIsBacktab", Qt::Key_Backtab, Qt::ShiftModifier, KEY_TAB, 48, 0x20000, u"⇧⇥", XK_Tab, {XK_Shift_L}},
    {"ctrlSlash", Qt::Key_Slash, Qt::ControlModifier, KEY_SLASH, 44, 0x40000, u"⌃/", XK_slash, {XK_Control_L}},
    {"ctrlShiftQuestionMark", Qt::Key_Question, Qt::ControlModifier | Qt::ShiftModifier, 0, 44, 0x60000, u"⌃⇧/",
     XK_slash, {XK_Control_L, XK_Shift_L}},
    {"capsLockLetterRecordsNoModifier", Qt::Key_A, Qt::NoModifier, KEY_A, 0, 0, u"A", XK_a, {}},
    {"arrowWithAllModifiers", Qt::Key_Left,
     Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier, KEY_LEFT, 123, 0x1E0000,
     u"⌃⌥⇧⌘←", XK_Left, {XK_Control_L, XK_Alt_L, XK_Shift_L, XK_Super_L}},
    {"keyWithoutTextShowsItsCode", Qt::Key_VolumeUp, Qt::AltModifier, KEY_VOLUMEUP, 72, 0x80000, u"⌥#72",
     XF86XK_AudioRaiseVolume, {XK_Alt_L}},
    {"homeAndEnd", Qt::Key_End, Qt::NoModifier, KEY_END, 119, 0, u"↘", XK_End, {}},
    {"bracketWithoutScanCode", Qt::Key_BraceLeft, Qt::ShiftModifier, 0, 33, 0x20000, u"⇧[", XK_bracketleft,
     {XK_Shift_L}},
};

// Holds no state; it exists so that TEST_P can receive a row through GetParam().
class RecorderRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(RecorderRoundTrip, RecordsWhatThePresserPressesAgain)
{
    const RoundTrip &row = GetParam();
    const Outcome outcome = ShortcutRecorderModel::outcome(keyPress(row.qtKey, row.qtModifiers, row.evdev));
    // The shortcut is read only when the outcome is a recording, so any other kind ends the row
    // here.
    ASSERT_EQ(outcome.kind, Outcome::Kind::record);
    EXPECT_EQ(outcome.shortcut.keyCode, row.keyCode);
    EXPECT_EQ(outcome.shortcut.modifiers, row.modifiers);
    EXPECT_EQ(outcome.shortcut.display, QString::fromUtf16(row.display));

    // Shared with the presser, so the test can still read the events it collected after the keys
    // are pressed.
    auto injector = std::make_shared<FakeKeyInjector>();
    FakeClock clock;
    KeyPresser presser(injector, nullptr, clock);
    // The presser is fed the recorder's own output and not the row's expected values, so the two
    // key tables are tested against each other.
    EXPECT_EQ(test::pressKeys(presser, outcome.shortcut.keyCode, outcome.shortcut.modifiers), std::nullopt);
    // Modifiers go down in order, the key goes down and up, and the modifiers come up in reverse.
    // Control+Shift+slash is Control down, Shift down, slash down, slash up, Shift up, Control up.
    QStringList expected;
    for (quint32 modifier : row.modifierKeysyms)
        expected << QStringLiteral("down:") + FakeKeyInjector::name(modifier);
    expected << QStringLiteral("down:") + FakeKeyInjector::name(row.keysym)
             << QStringLiteral("up:") + FakeKeyInjector::name(row.keysym);
    // Reverse iteration gives the nested release order: the modifier pressed last is let go first.
    for (auto it = row.modifierKeysyms.crbegin(); it != row.modifierKeysyms.crend(); ++it)
        expected << QStringLiteral("up:") + FakeKeyInjector::name(*it);
    EXPECT_EQ(injector->events, expected);
}

// The row's name is used as the suffix, so a failure reads as superReturn or shiftSpace instead of
// an index.
INSTANTIATE_TEST_SUITE_P(Keys, RecorderRoundTrip, testing::ValuesIn(kRoundTrips),
                         [](const testing::TestParamInfo<RoundTrip> &info) { return std::string(info.param.name); });

TEST(ShortcutRecorder, EveryPhysicalKeyWithACodeIsPressedAsTheSameKey)
{
    // Each physical key the recorder can name maps to a stored code whose
    // key the presser knows; the codes of two keys never coincide.
    QSet<quint16> seen;
    int mapped = 0;
    // Evdev code 0 is reserved and keyboard keys start at 1; the range ends at 255, before the
    // mouse and joystick buttons that start at 256.
    for (quint32 evdev = 1; evdev < 256; ++evdev) {
        const auto code = macKeyCodeForEvdevCode(evdev);
        // Having no code is allowed, as for the brightness key checked at the end; such a key is
        // refused when recorded.
        if (!code)
            continue;
        ++mapped;
        EXPECT_TRUE(keysymForMacKeyCode(*code)) << evdev;
        // Two keys sharing a code would record differently pressed shortcuts that replay as the
        // same key.
        EXPECT_FALSE(seen.contains(*code)) << "evdev " << evdev << " repeats code " << *code;
        seen.insert(*code);
    }
    // Keeps the loop from passing on an empty or badly shrunken table, where it would have nothing
    // to check.
    EXPECT_GE(mapped, 100);
    EXPECT_EQ(macKeyCodeForEvdevCode(KEY_Q), 12);
    EXPECT_EQ(macKeyCodeForEvdevCode(KEY_BRIGHTNESSUP), std::nullopt);
}

TEST(ShortcutRecorder, ModifiersAloneKeepItWaitingAndKeysWithoutCodeAreRefused)
{
    // The same event builder as the round trip is used, but just the kind of outcome is compared,
    // since these rows record nothing.
    struct Row {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        quint32 evdev;
        Outcome::Kind kind;
    };
    // The scan code alone can reveal a modifier: KEY_RIGHTSHIFT with Key_unknown still keeps
    // waiting. Holding Control does not make Print recordable. Escape cancels only without a real
    // modifier, and the keypad flag is not one; Shift+Escape is recorded in the round trips above.
    const Row rows[] = {
        {"shift", Qt::Key_Shift, Qt::ShiftModifier, KEY_LEFTSHIFT, Outcome::Kind::keepWaiting},
        {"control", Qt::Key_Control, Qt::ControlModifier, KEY_RIGHTCTRL, Outcome::Kind::keepWaiting},
        {"super", Qt::Key_Super_L, Qt::MetaModifier, KEY_LEFTMETA, Outcome::Kind::keepWaiting},
        {"meta", Qt::Key_Meta, Qt::MetaModifier, 0, Outcome::Kind::keepWaiting},
        {"alt", Qt::Key_Alt, Qt::AltModifier, KEY_LEFTALT, Outcome::Kind::keepWaiting},
        {"altGr", Qt::Key_AltGr, Qt::GroupSwitchModifier, KEY_RIGHTALT, Outcome::Kind::keepWaiting},
        {"capsLock", Qt::Key_CapsLock, Qt::NoModifier, KEY_CAPSLOCK, Outcome::Kind::keepWaiting},
        {"unnamedModifierScanCode", Qt::Key_unknown, Qt::NoModifier, KEY_RIGHTSHIFT, Outcome::Kind::keepWaiting},
        {"keyWithoutCode", Qt::Key_Launch0, Qt::NoModifier, 0, Outcome::Kind::refuse},
        {"print", Qt::Key_Print, Qt::NoModifier, KEY_SYSRQ, Outcome::Kind::refuse},
        {"pause", Qt::Key_Pause, Qt::NoModifier, KEY_PAUSE, Outcome::Kind::refuse},
        {"scrollLock", Qt::Key_ScrollLock, Qt::NoModifier, KEY_SCROLLLOCK, Outcome::Kind::refuse},
        {"printWithControl", Qt::Key_Print, Qt::ControlModifier, KEY_SYSRQ, Outcome::Kind::refuse},
        {"escapeAlone", Qt::Key_Escape, Qt::NoModifier, KEY_ESC, Outcome::Kind::cancel},
        {"escapeWithKeypadFlagOnly", Qt::Key_Escape, Qt::KeypadModifier, 0, Outcome::Kind::cancel},
    };
    for (const Row &row : rows)
        EXPECT_EQ(ShortcutRecorderModel::outcome(keyPress(row.key, row.modifiers, row.evdev)).kind, row.kind)
            << row.name;
}

TEST(ShortcutRecorder, DisplaysModifiersThenTheKey)
{
    using M = ShortcutRecorderModel;
    // The symbols follow the order Control, Alt, Shift, Super, whatever the bits' order, and the
    // key's text is shown in capitals.
    EXPECT_EQ(M::display(40, 0x1C0000, QStringLiteral("k")), QStringLiteral("⌃⌥⌘K"));
    EXPECT_EQ(M::display(36, 0x100000, std::nullopt), QStringLiteral("⌘↩"));
    // A space would be invisible, so its word is shown even though the key has text.
    EXPECT_EQ(M::display(49, 0x20000, QStringLiteral(" ")), QStringLiteral("⇧Espaço"));
    EXPECT_EQ(M::display(200, 0x80000, std::nullopt), QStringLiteral("⌥#200"));
    // Empty text counts as no text, so an unnamed key falls back to its number.
    EXPECT_EQ(M::display(200, 0, QString()), QStringLiteral("#200"));
    EXPECT_EQ(M::display(41, 0, QStringLiteral("ç")), QStringLiteral("Ç"));
    // Only whole flags count: a lone bit of another flag adds nothing.
    EXPECT_EQ(M::display(0, 0x10000 | 0x100, QStringLiteral("a")), QStringLiteral("A"));
    // Code 90 has a name of its own without any text, while 114 has none and shows its number
    // after the modifier's symbol.
    EXPECT_EQ(M::display(90, 0, std::nullopt), QStringLiteral("F20"));
    EXPECT_EQ(M::display(114, 0x40000, std::nullopt), QStringLiteral("⌃#114"));
    EXPECT_EQ(M::display(123, 0, std::nullopt), QStringLiteral("←"));
}

// What the windows show of a shortcut is made from its key code and
// modifiers alone, in the desktop's words, with the key names of the
// translator's language; the stored display text plays no part.
TEST(ShortcutRecorder, ShowsAShortcutAsTheDesktopWritesIt)
{
    // Both languages share the key and flags, so a row shows at once which words are translated
    // and which stay the same.
    struct Row {
        quint16 keyCode;
        quint64 modifiers;
        const char16_t *portuguese;
        const char16_t *english;
    };
    // In words the modifiers are ordered Super, Ctrl, Alt, Shift, unlike the symbols of display().
    // For example 0x180000 is 0x100000 plus 0x80000, hence "Super+Alt+F5". Keypad keys are marked
    // "Num" to tell them from the main ones.
    const Row rows[] = {
        {40, 0x60000, u"Ctrl+Shift+K", u"Ctrl+Shift+K"},
        {96, 0x180000, u"Super+Alt+F5", u"Super+Alt+F5"},
        {49, 0x40000, u"Ctrl+Espaço", u"Ctrl+Space"},
        {123, 0x1E0000, u"Super+Ctrl+Alt+Shift+←", u"Super+Ctrl+Alt+Shift+←"},
        {36, 0, u"Enter", u"Enter"},
        {53, 0x20000, u"Shift+Esc", u"Shift+Esc"},
        {51, 0x100000, u"Super+Backspace", u"Super+Backspace"},
        {117, 0x40000 | 0x80000, u"Ctrl+Alt+Delete", u"Ctrl+Alt+Delete"},
        {121, 0, u"Page Down", u"Page Down"},
        {89, 0x40000, u"Ctrl+Num 7", u"Ctrl+Num 7"},
        {69, 0, u"Num +", u"Num +"},
        {76, 0, u"Num Enter", u"Num Enter"},
        {44, 0x40000, u"Ctrl+/", u"Ctrl+/"},
        {50, 0x100000, u"Super+`", u"Super+`"},
        {74, 0x80000, u"Alt+Mudo", u"Alt+Mute"},
        {90, 0, u"F20", u"F20"},
        // A modifier key pressed as the key: its modifier's word.
        {55, 0x40000, u"Ctrl+Super", u"Ctrl+Super"},
        {61, 0, u"Alt", u"Alt"},
        {57, 0, u"Caps Lock", u"Caps Lock"},
        {200, 0x40000, u"Ctrl+Tecla 200", u"Ctrl+Key 200"},
        // Only whole flags count: Caps Lock's bit and a stray low bit add nothing.
        {0, 0x10000 | 0x100, u"A", u"A"},
    };
    const TranslationTables tables(resourcesDir());
    for (const char *language : {"pt-BR", "en"}) {
        Translator translator(QString::fromLatin1(language), tables);
        // shownText takes its words from the installed translator, so without one the comparisons
        // below would say nothing about this language.
        ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
        for (const Row &row : rows) {
            // The first letter is enough to pick the column, as the languages are just "pt-BR" and
            // "en".
            const QString expected = QString::fromUtf16(language[0] == 'p' ? row.portuguese : row.english);
            EXPECT_EQ(ShortcutRecorderModel::shownText(row.keyCode, row.modifiers), expected)
                << language << " " << row.keyCode << " " << row.modifiers;
        }
        // Removed before the next round, so English is not looked up beside Portuguese and later
        // tests do not inherit either.
        QCoreApplication::removeTranslator(&translator);
    }
    // Without a key there is no shortcut to show, even when modifier flags are set.
    EXPECT_EQ(ShortcutRecorderModel::shownText(std::nullopt, 0x40000), QString());
}

// Counts the key events that reach it.
class KeyTarget final : public QObject {
public:
    // Kept apart from the overrides: Qt asks with a ShortcutOverride before the key press, and the
    // recorder has to take both.
    int presses = 0;
    int overrides = 0;
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress)
            ++presses;
        if (event->type() == QEvent::ShortcutOverride)
            ++overrides;
        return QObject::event(event);
    }
};

TEST(ShortcutRecorder, TakesTheKeysOfTheWholeAppOnlyWhileRecording)
{
    // The recorder is never given this object, so a key that fails to arrive here was taken on its
    // way through the application, as it would be for any window.
    KeyTarget target;
    // On the heap so that it can be destroyed in the middle of a recording at the end of the test.
    auto recorder = std::make_unique<ShortcutRecorderModel>();
    QSignalSpy recorded(recorder.get(), &ShortcutRecorderModel::recorded);
    QSignalSpy recordingChanged(recorder.get(), &ShortcutRecorderModel::recordingChanged);
    const auto send = [&](int key, Qt::KeyboardModifiers modifiers, quint32 evdev,
                          QEvent::Type type = QEvent::KeyPress) {
        QKeyEvent event = keyPress(key, modifiers, evdev, type);
        // A QKeyEvent starts out accepted; clearing that first makes the returned value mean that
        // somebody claimed the event.
        event.ignore();
        // Delivered before the call returns, and through the application's event filters, so no
        // event loop has to run.
        QCoreApplication::sendEvent(&target, &event);
        return event.isAccepted();
    };

    recorder->start();
    EXPECT_TRUE(recorder->isRecording());
    // A shortcut override is claimed, so no shortcut acts on the key.
    EXPECT_TRUE(send(Qt::Key_Escape, Qt::NoModifier, KEY_ESC, QEvent::ShortcutOverride));
    // Escape's override is taken but does not cancel: the recording is still on after the Shift
    // press that follows, and ends with the Escape press.
    EXPECT_EQ(target.overrides, 0);
    // Shift alone is swallowed and recording goes on.
    send(Qt::Key_Shift, Qt::ShiftModifier, KEY_LEFTSHIFT);
    EXPECT_TRUE(recorder->isRecording());
    // Escape alone ends recording with nothing recorded, and is swallowed.
    send(Qt::Key_Escape, Qt::NoModifier, KEY_ESC);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(recorded.count(), 0);
    EXPECT_EQ(target.presses, 0);

    // Not recording: keys reach the window again.
    send(Qt::Key_A, Qt::NoModifier, KEY_A);
    EXPECT_EQ(target.presses, 1);

    // Super alone, then Super+5.
    recorder->toggle();
    send(Qt::Key_Super_L, Qt::MetaModifier, KEY_LEFTMETA);
    EXPECT_TRUE(recorder->isRecording());
    send(Qt::Key_5, Qt::MetaModifier, KEY_5);
    EXPECT_FALSE(recorder->isRecording());
    ASSERT_EQ(recorded.count(), 1);
    // The signal carries the key code, the modifier flags and the display text, in that order.
    EXPECT_EQ(recorded.at(0).at(0).toInt(), 23);
    // The flags travel as a double, which holds whole numbers of this size exactly, so comparing
    // for equality is sound.
    EXPECT_EQ(recorded.at(0).at(1).toDouble(), double(0x100000));
    EXPECT_EQ(recorded.at(0).at(2).toString(), QStringLiteral("⌘5"));
    // Neither Super nor 5 reached the target: the one press is still the A sent between the
    // recordings.
    EXPECT_EQ(target.presses, 1);

    // Two clicks without a key: recording stops, nothing recorded.
    recorder->toggle();
    recorder->toggle();
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(recorded.count(), 1);
    // Three recordings so far, ended by Escape, by Super+5 and by the second click; each one
    // changed the state at its start and at its end.
    EXPECT_EQ(recordingChanged.count(), 6);

    // A key that cannot be recorded is swallowed and named as such, and
    // recording goes on until a key that can be; stopping clears the text.
    QSignalSpy refusals(recorder.get(), &ShortcutRecorderModel::refusalChanged);
    recorder->start();
    EXPECT_EQ(recorder->refusal(), QString());
    send(Qt::Key_Pause, Qt::NoModifier, KEY_PAUSE);
    EXPECT_TRUE(recorder->isRecording());
    EXPECT_EQ(recorder->refusal(), QStringLiteral("Essa tecla não pode ser gravada"));
    send(Qt::Key_Print, Qt::NoModifier, KEY_SYSRQ);
    // The second refused key leaves the text as it was, so there is no second notification.
    EXPECT_EQ(refusals.count(), 1);
    EXPECT_EQ(target.presses, 1);
    send(Qt::Key_F5, Qt::NoModifier, KEY_F5);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(recorder->refusal(), QString());
    // One change when the text appeared and one when the recorded F5 cleared it.
    EXPECT_EQ(refusals.count(), 2);
    EXPECT_EQ(recorded.count(), 2);

    // Gone while recording: later keys are no longer taken.
    recorder->start();
    // Destroying the recorder must also end its hold on the application's events; otherwise the
    // next key would not reach the target or would go to a dead object.
    recorder.reset();
    send(Qt::Key_B, Qt::NoModifier, KEY_B);
    EXPECT_EQ(target.presses, 2);
}

} // namespace
