/*
 * Turns one key press, caught for the whole application, into a Mac key code, modifier flags and a
 * text, and writes stored shortcuts as text. start() installs the event filter, which hands each
 * key press to outcome(); that answers wait, refuse, cancel or record, and the last two stop the
 * recorder before anything is reported. The key code comes from the scan code or, failing that,
 * from Qt's key by way of a keysym. The functions that judge and name keys are static and leave
 * the recording state alone, so they can be used without a recorder.
 */
#include "shortcutrecordermodel.h"

#include <array>
#include <utility>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QStringList>

#define XK_MISCELLANY
#define XK_LATIN1
#include <X11/XF86keysym.h>
#include <X11/keysymdef.h>

#include "platform/mackeymap.h"

namespace brimtile {

namespace {

// Qt's keys that have no Latin-1 value, as the keysym of the same key.
constexpr auto kSpecialKeys = std::to_array<std::pair<int, quint32>>({
    {Qt::Key_Escape, XK_Escape},       {Qt::Key_Tab, XK_Tab},           {Qt::Key_Backtab, XK_Tab},
    {Qt::Key_Backspace, XK_BackSpace}, {Qt::Key_Return, XK_Return},     {Qt::Key_Enter, XK_KP_Enter},
    {Qt::Key_Insert, XK_Insert},       {Qt::Key_Delete, XK_Delete},     {Qt::Key_Clear, XK_Clear},
    {Qt::Key_Home, XK_Home},           {Qt::Key_End, XK_End},           {Qt::Key_Left, XK_Left},
    {Qt::Key_Up, XK_Up},               {Qt::Key_Right, XK_Right},       {Qt::Key_Down, XK_Down},
    {Qt::Key_PageUp, XK_Prior},        {Qt::Key_PageDown, XK_Next},     {Qt::Key_Menu, XK_Menu},
    {Qt::Key_VolumeUp, XF86XK_AudioRaiseVolume}, {Qt::Key_VolumeDown, XF86XK_AudioLowerVolume},
    {Qt::Key_VolumeMute, XF86XK_AudioMute},
});

// The keypad's keys (Qt reports them with the keypad modifier).
constexpr auto kKeypadKeys = std::to_array<std::pair<int, quint32>>({
    {Qt::Key_0, XK_KP_0}, {Qt::Key_1, XK_KP_1}, {Qt::Key_2, XK_KP_2}, {Qt::Key_3, XK_KP_3}, {Qt::Key_4, XK_KP_4},
    {Qt::Key_5, XK_KP_5}, {Qt::Key_6, XK_KP_6}, {Qt::Key_7, XK_KP_7}, {Qt::Key_8, XK_KP_8}, {Qt::Key_9, XK_KP_9},
    {Qt::Key_Period, XK_KP_Decimal}, {Qt::Key_Comma, XK_KP_Decimal}, {Qt::Key_Asterisk, XK_KP_Multiply},
    {Qt::Key_Plus, XK_KP_Add}, {Qt::Key_Minus, XK_KP_Subtract}, {Qt::Key_Slash, XK_KP_Divide},
    {Qt::Key_Equal, XK_KP_Equal}, {Qt::Key_Enter, XK_KP_Enter},
});

// The characters a US keyboard gives with Shift, and the key's own.
constexpr char kShifted[] = "!@#$%^&*()_+{}|:\"<>?~";
// Read by the position found in kShifted, so both strings must keep the same length and order: "@"
// is at 1 and gives "2", "?" is at 19 and gives "/".
constexpr char kUnshifted[] = "1234567890-=[]\\;',./`";

// The keypad keysyms' characters.
constexpr auto kKeypadCharacters = std::to_array<std::pair<quint32, char>>({
    {XK_KP_0, '0'}, {XK_KP_1, '1'}, {XK_KP_2, '2'}, {XK_KP_3, '3'}, {XK_KP_4, '4'}, {XK_KP_5, '5'},
    {XK_KP_6, '6'}, {XK_KP_7, '7'}, {XK_KP_8, '8'}, {XK_KP_9, '9'}, {XK_KP_Decimal, '.'},
    {XK_KP_Multiply, '*'}, {XK_KP_Add, '+'}, {XK_KP_Subtract, '-'}, {XK_KP_Divide, '/'}, {XK_KP_Equal, '='},
});

// The keysym of the key Qt reports, unshifted, or nothing.
std::optional<quint32> keysymForQtKey(int key, Qt::KeyboardModifiers modifiers)
{
    // Looked up first because Qt gives the keypad's 7 and the main row's 7 the same key value;
    // only the modifier tells them apart. A keypad key missing from that table, such as Home, goes
    // on to the special keys.
    if (modifiers & Qt::KeypadModifier) {
        for (const auto &[qtKey, keysym] : kKeypadKeys) {
            if (qtKey == key)
                return keysym;
        }
    }
    for (const auto &[qtKey, keysym] : kSpecialKeys) {
        if (qtKey == key)
            return keysym;
    }
    // Function keys are numbered in sequence on both sides, so the distance from F1 carries over:
    // Key_F5 is 4 above Key_F1 and gives XK_F5.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F20)
        return quint32(XK_F1 + (key - Qt::Key_F1));
    if (key > 0x20 && key < 0x7F) {
        // The length leaves out the string's closing zero. The result is the key without Shift, as
        // the Shift itself is recorded in the modifier flags.
        if (const char *shifted = std::char_traits<char>::find(kShifted, sizeof kShifted - 1, char(key)))
            return quint32(quint8(kUnshifted[shifted - kShifted]));
        // Qt's letters are upper case; the keysyms of the keys are lower.
        if (key >= 'A' && key <= 'Z')
            return quint32(key - 'A' + 'a');
        return quint32(key);
    }
    // Space is 0x20, just below the range handled above.
    if (key == Qt::Key_Space)
        return XK_space;
    return std::nullopt;
}

} // namespace

ShortcutRecorderModel::ShortcutRecorderModel(QObject *parent)
    : QObject(parent)
{
}

ShortcutRecorderModel::~ShortcutRecorderModel()
{
    // The members are still alive here, so a recording in progress ends in the usual way, signals
    // included.
    stop();
}

void ShortcutRecorderModel::toggle()
{
    if (m_recording)
        stop();
    else
        start();
}

void ShortcutRecorderModel::start()
{
    // Without an application object there is nothing to install the filter on, and recording stays
    // off.
    if (m_recording || !QCoreApplication::instance())
        return;
    QCoreApplication::instance()->installEventFilter(this);
    m_recording = true;
    Q_EMIT recordingChanged();
}

void ShortcutRecorderModel::stop()
{
    if (!m_recording)
        return;
    // The application object may already be gone when the destructor calls this.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    // Cleared before the signals go out, so that a slot reading the state, or calling start()
    // again, finds the recorder stopped.
    m_recording = false;
    setRefusal({});
    Q_EMIT recordingChanged();
}

void ShortcutRecorderModel::setRefusal(const QString &refusal)
{
    if (refusal == m_refusal)
        return;
    m_refusal = refusal;
    Q_EMIT refusalChanged();
}

bool ShortcutRecorderModel::eventFilter(QObject *watched, QEvent *event)
{
    // Outside a recording no event is taken, even if the filter is still called.
    if (!m_recording)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Claimed, so that no shortcut or default button acts on the key;
        // the key press that follows comes here.
        event->accept();
        return true;
    case QEvent::KeyPress: {
        const Outcome result = outcome(*static_cast<QKeyEvent *>(event));
        // The text stays through later waiting or refused presses and is cleared by stop().
        if (result.kind == Outcome::Kind::refuse)
            setRefusal(tr("Essa tecla não pode ser gravada"));
        if (result.kind == Outcome::Kind::keepWaiting || result.kind == Outcome::Kind::refuse)
            return true;
        // Stops before reporting, so a slot of recorded() sees the recording ended and may start
        // another. The result is a local copy that stop() does not touch. A cancelled recording
        // ends here without recorded().
        stop();
        if (result.kind == Outcome::Kind::record)
            Q_EMIT recorded(result.shortcut.keyCode, double(result.shortcut.modifiers), result.shortcut.display);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

bool ShortcutRecorderModel::isModifierKey(const QKeyEvent &event)
{
    switch (event.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
        return true;
    default:
        break;
    }
    // Command, Shift, Caps Lock, Option, Control (left and right) and fn.
    if (event.nativeScanCode() > 8) {
        // The scan code is unsigned, so without the check above the subtraction could wrap round.
        // Testing the physical key as well means that a modifier key counts as one even when the
        // layout makes Qt report another key for it.
        const auto code = macKeyCodeForEvdevCode(event.nativeScanCode() - 8);
        return code && *code >= 54 && *code <= 63;
    }
    return false;
}

std::optional<quint16> ShortcutRecorderModel::macKeyCode(const QKeyEvent &event)
{
    // The physical key, where the platform names it (X11 and Wayland give
    // the evdev code plus 8).
    if (event.nativeScanCode() > 8) {
        // A scan code that the map does not know is no failure yet: the key Qt reports is tried
        // next.
        if (auto code = macKeyCodeForEvdevCode(event.nativeScanCode() - 8))
            return code;
    }
    // With no usable scan code, "@" becomes the keysym of "2" and "K" that of "k" before the Mac
    // code is looked up.
    if (const auto keysym = keysymForQtKey(event.key(), event.modifiers()))
        return macKeyCodeForKeysym(*keysym);
    return std::nullopt;
}

quint64 ShortcutRecorderModel::macModifiers(Qt::KeyboardModifiers modifiers)
{
    quint64 flags = 0;
    for (const ShortcutModifier &modifier : shortcutModifiers()) {
        if (modifiers & modifier.qtModifier)
            flags |= modifier.flag;
    }
    return flags;
}

ShortcutRecorderModel::Outcome ShortcutRecorderModel::outcome(const QKeyEvent &event)
{
    // Must come first: a modifier key can have a Mac key code of its own, and would otherwise be
    // recorded as a shortcut.
    if (isModifierKey(event))
        return {};
    const auto code = macKeyCode(event);
    if (!code)
        return {Outcome::Kind::refuse, {}};
    // The mask is the sum of the four flags 0x20000, 0x40000, 0x80000 and 0x100000. With nothing
    // else left in flags, the test for a bare Escape can compare with zero.
    const quint64 flags = macModifiers(event.modifiers()) & kModifierMask;
    if (*code == kEscape && flags == 0)
        return {Outcome::Kind::cancel, {}};
    return {Outcome::Kind::record, {*code, flags, display(*code, flags, baseCharacters(*code))}};
}

std::optional<QString> ShortcutRecorderModel::baseCharacters(quint16 keyCode)
{
    const auto keysym = keysymForMacKeyCode(keyCode);
    if (!keysym)
        return std::nullopt;
    // Keysyms in the Latin-1 range equal their character's code, so 0x6B gives "k". Delete, 0x7F,
    // is no printable character.
    if (*keysym >= 0x20 && *keysym <= 0xFF && *keysym != 0x7F)
        return QString(QChar(char16_t(*keysym)));
    for (const auto &[keypad, character] : kKeypadCharacters) {
        if (keypad == *keysym)
            return QString(QLatin1Char(character));
    }
    return std::nullopt;
}

QString ShortcutRecorderModel::spaceName()
{
    return tr("Espaço");
}

QString ShortcutRecorderModel::display(quint16 keyCode, quint64 modifiers, const std::optional<QString> &characters)
{
    // The first case that fits names the key. For a key without a symbol, flags 0x60000 and
    // characters "k" give "⌃⇧K"; a key that fits no case is written as its number, such as "#200".
    QString text;
    for (const ShortcutModifier &modifier : shortcutModifiers()) {
        if ((modifiers & modifier.flag) == modifier.flag)
            text += QChar(modifier.symbol);
    }
    if (const auto name = keyName(keyCode); name && name->symbol)
        return text + QString::fromUtf16(name->symbol);
    if (keyCode == kSpace)
        return text + spaceName();
    if (const auto number = functionKeyNumber(keyCode))
        return text + QLatin1Char('F') + QString::number(*number);
    if (characters && !characters->toUpper().isEmpty())
        return text + characters->toUpper();
    return text + QLatin1Char('#') + QString::number(keyCode);
}

QString ShortcutRecorderModel::shownKeyName(quint16 keyCode)
{
    // Space is tested before baseCharacters(), which would give a blank that cannot be seen in the
    // text.
    if (keyCode == kSpace)
        return spaceName();
    if (keyCode == kMute)
        return tr("Mudo");
    if (const auto name = keyName(keyCode))
        return QString::fromUtf16(name->label);
    if (const auto number = functionKeyNumber(keyCode))
        return QLatin1Char('F') + QString::number(*number);
    if (const auto characters = baseCharacters(keyCode); characters && !characters->toUpper().isEmpty()) {
        // The keypad's keys carry the keypad's mark, as the desktop names them.
        const auto keysym = keysymForMacKeyCode(keyCode);
        const bool keypad = keysym && *keysym >= XK_KP_Space && *keysym <= XK_KP_9;
        return keypad ? QStringLiteral("Num ") + *characters : characters->toUpper();
    }
    return tr("Tecla %lld").replace(QStringLiteral("%lld"), QString::number(keyCode));
}

QString ShortcutRecorderModel::shownText(std::optional<quint16> keyCode, quint64 modifiers)
{
    if (!keyCode)
        return {};
    // The desktop writes Super first, then the others in pressing order.
    QStringList parts;
    for (const ShortcutModifier &modifier : shortcutModifiers()) {
        if ((modifiers & modifier.flag) != modifier.flag)
            continue;
        // Prepending puts Super first wherever the table lists it: with flags 0x120000 and the K
        // key the text is "Super+Shift+K".
        if (modifier.flag == kModifierCommand)
            parts.prepend(QString::fromUtf16(modifier.name));
        else
            parts.append(QString::fromUtf16(modifier.name));
    }
    parts << shownKeyName(*keyCode);
    return parts.join(QLatin1Char('+'));
}

} // namespace brimtile
