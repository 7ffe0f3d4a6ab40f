#pragma once

#include <optional>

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

// The modifier keys to hold for a flag mask, in pressing order: Control,
// Alt (option), Shift, Super (command). Other bits are ignored.
QList<quint32> modifierKeysyms(quint64 modifiers);

// Every virtual key code that has a keysym, ascending.
QList<quint16> mappedMacKeyCodes();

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
