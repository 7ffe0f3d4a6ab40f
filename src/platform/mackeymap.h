#pragma once

#include <optional>
#include <span>

#include <QList>
#include <QtGlobal>

namespace brimtile {

// Shortcuts are stored as the Mac's virtual key codes with AppKit modifier
// flags, so stored buttons stay portable. These map them to X keysyms.

// Modifier flag bits of a stored shortcut.
inline constexpr quint64 kModifierShift = 0x20000;
inline constexpr quint64 kModifierControl = 0x40000;
inline constexpr quint64 kModifierOption = 0x80000;
inline constexpr quint64 kModifierCommand = 0x100000;

// The keysym of a virtual key code, or nothing for a code without a key.
std::optional<quint32> keysymForMacKeyCode(quint16 keyCode);

// One modifier of a stored shortcut, with every name the app gives it.
struct ShortcutModifier {
    quint64 flag;
    quint32 keysym;                  // the key held for it
    Qt::KeyboardModifier qtModifier; // what Qt reports while it is held
    char16_t symbol;                 // the Mac's symbol, in a stored display text
    const char16_t *name;            // the desktop's word for it
    quint16 leftKeyCode;             // the virtual key codes of the key itself
    quint16 rightKeyCode;
};

// The four modifiers in pressing order: Control, Alt (option), Shift, Super
// (command); the Mac's symbols are written in the same order.
std::span<const ShortcutModifier> shortcutModifiers();

// The modifier keys to hold for a flag mask, in pressing order. Other bits
// are ignored.
QList<quint32> modifierKeysyms(quint64 modifiers);

// The names of a key that has no character of its own to show: the Mac's
// symbol (in a stored display text; null where the Mac shows none) and the
// label of the PC key in the same place. The modifier keys' labels are
// their modifiers' words. Space and Mute, named in the app's language, and
// the function keys, named by their number, are not here.
struct KeyName {
    const char16_t *symbol;
    const char16_t *label;
};
std::optional<KeyName> keyName(quint16 keyCode);

// The number of a function key (F1 to F35), or nothing for another key.
std::optional<int> functionKeyNumber(quint16 keyCode);

// The virtual key code whose key produces keysym (the inverse of
// keysymForMacKeyCode; an upper-case Latin letter counts as its lower case),
// or nothing.
std::optional<quint16> macKeyCodeForKeysym(quint32 keysym);

// The virtual key code of a key given by its Linux input-event code
// (KEY_*, as evdev and libinput number the physical keys; an X11 or
// Wayland key code is that plus 8), or nothing for a key without one.
std::optional<quint16> macKeyCodeForEvdevCode(quint32 evdevCode);

// The Linux input-event code of the PC key that produces keysym unshifted
// with a US layout (the inverse of the table above), or nothing. Desktops
// that take keys as physical key codes (the RemoteDesktop portal) get these.
std::optional<quint32> evdevCodeForKeysym(quint32 keysym);

} // namespace brimtile
