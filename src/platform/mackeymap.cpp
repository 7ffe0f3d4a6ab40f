/*
 * Translates between virtual key codes, X keysyms and Linux input-event codes by linear search
 * through constant tables, and names keys and modifiers. The keysym is the link between the two
 * key tables: an input-event code is first turned into its keysym, which is then looked up among
 * the virtual key codes. Modifiers have a table of their own, whose row order is the pressing
 * order and which also supplies the labels of the modifier keys. Nothing here changes at run time,
 * so the functions can be called in any order, and a lookup that finds no row returns nothing.
 */
#include "platform/mackeymap.h"

#include <array>
#include <utility>

#define XK_MISCELLANY
#define XK_LATIN1
#define XK_XKB_KEYS
#define XK_KATAKANA
#include <X11/XF86keysym.h>
#include <X11/keysymdef.h>

#include <linux/input-event-codes.h>

namespace brimtile {

namespace {

struct KeyEntry {
    quint16 macKeyCode;
    quint32 keysym;
};

// The Mac's virtual key codes (ANSI layout names) and the keysym that the
// same key produces on a PC keyboard with a US layout.
constexpr std::array kKeys = std::to_array<KeyEntry>({
    // Letters.
    {0, XK_a}, {1, XK_s}, {2, XK_d}, {3, XK_f}, {4, XK_h}, {5, XK_g}, {6, XK_z}, {7, XK_x}, {8, XK_c}, {9, XK_v},
    {11, XK_b}, {12, XK_q}, {13, XK_w}, {14, XK_e}, {15, XK_r}, {16, XK_y}, {17, XK_t}, {31, XK_o}, {32, XK_u},
    {34, XK_i}, {35, XK_p}, {37, XK_l}, {38, XK_j}, {40, XK_k}, {45, XK_n}, {46, XK_m},
    // Digits of the main block.
    {18, XK_1}, {19, XK_2}, {20, XK_3}, {21, XK_4}, {22, XK_6}, {23, XK_5}, {25, XK_9}, {26, XK_7}, {28, XK_8},
    {29, XK_0},
    // Punctuation.
    {10, XK_section}, {24, XK_equal}, {27, XK_minus}, {30, XK_bracketright}, {33, XK_bracketleft},
    {39, XK_apostrophe}, {41, XK_semicolon}, {42, XK_backslash}, {43, XK_comma}, {44, XK_slash}, {47, XK_period},
    {50, XK_grave},
    // Editing.
    {36, XK_Return}, {48, XK_Tab}, {49, XK_space}, {51, XK_BackSpace}, {53, XK_Escape}, {114, XK_Insert},
    {117, XK_Delete},
    // Navigation.
    {115, XK_Home}, {116, XK_Prior}, {119, XK_End}, {121, XK_Next}, {123, XK_Left}, {124, XK_Right},
    {125, XK_Down}, {126, XK_Up},
    // Function keys.
    {122, XK_F1}, {120, XK_F2}, {99, XK_F3}, {118, XK_F4}, {96, XK_F5}, {97, XK_F6}, {98, XK_F7}, {100, XK_F8},
    {101, XK_F9}, {109, XK_F10}, {103, XK_F11}, {111, XK_F12}, {105, XK_F13}, {107, XK_F14}, {113, XK_F15},
    {106, XK_F16}, {64, XK_F17}, {79, XK_F18}, {80, XK_F19}, {90, XK_F20},
    // Keypad.
    {65, XK_KP_Decimal}, {67, XK_KP_Multiply}, {69, XK_KP_Add}, {71, XK_Clear}, {75, XK_KP_Divide},
    {76, XK_KP_Enter}, {78, XK_KP_Subtract}, {81, XK_KP_Equal}, {82, XK_KP_0}, {83, XK_KP_1}, {84, XK_KP_2},
    {85, XK_KP_3}, {86, XK_KP_4}, {87, XK_KP_5}, {88, XK_KP_6}, {89, XK_KP_7}, {91, XK_KP_8}, {92, XK_KP_9},
    // Modifier keys on their own.
    {54, XK_Super_R}, {55, XK_Super_L}, {56, XK_Shift_L}, {57, XK_Caps_Lock}, {58, XK_Alt_L}, {59, XK_Control_L},
    {60, XK_Shift_R}, {61, XK_Alt_R}, {62, XK_Control_R},
    // Volume keys.
    {72, XF86XK_AudioRaiseVolume}, {73, XF86XK_AudioLowerVolume}, {74, XF86XK_AudioMute},
    // Japanese keyboards.
    {93, XK_yen}, {94, XK_underscore}, {95, XK_KP_Separator}, {102, XK_Eisu_toggle}, {104, XK_Hiragana_Katakana},
    // The PC menu key.
    {110, XK_Menu},
});

// Runs at compile time and compares each pair of rows once. The lookup by code stops at its first
// match, so a second row with the same code would be silently unreachable; the assertion below
// turns that into a build error.
constexpr bool codesAreUnique()
{
    for (std::size_t i = 0; i < kKeys.size(); ++i)
        for (std::size_t j = i + 1; j < kKeys.size(); ++j)
            if (kKeys[i].macKeyCode == kKeys[j].macKeyCode)
                return false;
    return true;
}
static_assert(codesAreUnique(), "a virtual key code is listed twice");

// The keysym must be spelled exactly as in kKeys, because macKeyCodeForEvdevCode() finds the
// virtual key code through it; a keysym missing there makes that lookup return nothing.
struct EvdevEntry {
    quint32 evdevCode;
    quint32 keysym;
};

// The physical keys of a PC keyboard and the keysym each one produces,
// unshifted, with a US layout: the same key as the Mac's virtual key code
// for that keysym.
constexpr std::array kEvdevKeys = std::to_array<EvdevEntry>({
    {KEY_A, XK_a}, {KEY_B, XK_b}, {KEY_C, XK_c}, {KEY_D, XK_d}, {KEY_E, XK_e}, {KEY_F, XK_f}, {KEY_G, XK_g},
    {KEY_H, XK_h}, {KEY_I, XK_i}, {KEY_J, XK_j}, {KEY_K, XK_k}, {KEY_L, XK_l}, {KEY_M, XK_m}, {KEY_N, XK_n},
    {KEY_O, XK_o}, {KEY_P, XK_p}, {KEY_Q, XK_q}, {KEY_R, XK_r}, {KEY_S, XK_s}, {KEY_T, XK_t}, {KEY_U, XK_u},
    {KEY_V, XK_v}, {KEY_W, XK_w}, {KEY_X, XK_x}, {KEY_Y, XK_y}, {KEY_Z, XK_z},
    {KEY_1, XK_1}, {KEY_2, XK_2}, {KEY_3, XK_3}, {KEY_4, XK_4}, {KEY_5, XK_5}, {KEY_6, XK_6}, {KEY_7, XK_7},
    {KEY_8, XK_8}, {KEY_9, XK_9}, {KEY_0, XK_0},
    {KEY_102ND, XK_section}, {KEY_EQUAL, XK_equal}, {KEY_MINUS, XK_minus}, {KEY_RIGHTBRACE, XK_bracketright},
    {KEY_LEFTBRACE, XK_bracketleft}, {KEY_APOSTROPHE, XK_apostrophe}, {KEY_SEMICOLON, XK_semicolon},
    {KEY_BACKSLASH, XK_backslash}, {KEY_COMMA, XK_comma}, {KEY_SLASH, XK_slash}, {KEY_DOT, XK_period},
    {KEY_GRAVE, XK_grave},
    {KEY_ENTER, XK_Return}, {KEY_TAB, XK_Tab}, {KEY_SPACE, XK_space}, {KEY_BACKSPACE, XK_BackSpace},
    {KEY_ESC, XK_Escape}, {KEY_INSERT, XK_Insert}, {KEY_DELETE, XK_Delete},
    {KEY_HOME, XK_Home}, {KEY_PAGEUP, XK_Prior}, {KEY_END, XK_End}, {KEY_PAGEDOWN, XK_Next}, {KEY_LEFT, XK_Left},
    {KEY_RIGHT, XK_Right}, {KEY_DOWN, XK_Down}, {KEY_UP, XK_Up},
    {KEY_F1, XK_F1}, {KEY_F2, XK_F2}, {KEY_F3, XK_F3}, {KEY_F4, XK_F4}, {KEY_F5, XK_F5}, {KEY_F6, XK_F6},
    {KEY_F7, XK_F7}, {KEY_F8, XK_F8}, {KEY_F9, XK_F9}, {KEY_F10, XK_F10}, {KEY_F11, XK_F11}, {KEY_F12, XK_F12},
    {KEY_F13, XK_F13}, {KEY_F14, XK_F14}, {KEY_F15, XK_F15}, {KEY_F16, XK_F16}, {KEY_F17, XK_F17},
    {KEY_F18, XK_F18}, {KEY_F19, XK_F19}, {KEY_F20, XK_F20},
    {KEY_KPDOT, XK_KP_Decimal}, {KEY_KPASTERISK, XK_KP_Multiply}, {KEY_KPPLUS, XK_KP_Add},
    {KEY_NUMLOCK, XK_Clear}, {KEY_KPSLASH, XK_KP_Divide}, {KEY_KPENTER, XK_KP_Enter},
    {KEY_KPMINUS, XK_KP_Subtract}, {KEY_KPEQUAL, XK_KP_Equal}, {KEY_KP0, XK_KP_0}, {KEY_KP1, XK_KP_1},
    {KEY_KP2, XK_KP_2}, {KEY_KP3, XK_KP_3}, {KEY_KP4, XK_KP_4}, {KEY_KP5, XK_KP_5}, {KEY_KP6, XK_KP_6},
    {KEY_KP7, XK_KP_7}, {KEY_KP8, XK_KP_8}, {KEY_KP9, XK_KP_9},
    {KEY_RIGHTMETA, XK_Super_R}, {KEY_LEFTMETA, XK_Super_L}, {KEY_LEFTSHIFT, XK_Shift_L},
    {KEY_CAPSLOCK, XK_Caps_Lock}, {KEY_LEFTALT, XK_Alt_L}, {KEY_LEFTCTRL, XK_Control_L},
    {KEY_RIGHTSHIFT, XK_Shift_R}, {KEY_RIGHTALT, XK_Alt_R}, {KEY_RIGHTCTRL, XK_Control_R},
    {KEY_VOLUMEUP, XF86XK_AudioRaiseVolume}, {KEY_VOLUMEDOWN, XF86XK_AudioLowerVolume},
    {KEY_MUTE, XF86XK_AudioMute},
    {KEY_YEN, XK_yen}, {KEY_RO, XK_underscore}, {KEY_KPCOMMA, XK_KP_Separator},
    {KEY_KATAKANAHIRAGANA, XK_Hiragana_Katakana},
    {KEY_COMPOSE, XK_Menu},
});

// Rows are in pressing order, which modifierKeysyms() passes on unchanged, so moving one changes
// the order in which keys are held. The keysym is that of the left-hand key, and the last two
// numbers are the left and right virtual key codes as in kKeys.
constexpr auto kModifiers = std::to_array<ShortcutModifier>({
    {kModifierControl, XK_Control_L, Qt::ControlModifier, u'⌃', u"Ctrl", 59, 62},
    {kModifierOption, XK_Alt_L, Qt::AltModifier, u'⌥', u"Alt", 58, 61},
    {kModifierShift, XK_Shift_L, Qt::ShiftModifier, u'⇧', u"Shift", 56, 60},
    {kModifierCommand, XK_Super_L, Qt::MetaModifier, u'⌘', u"Super", 55, 54},
});

// Names for one virtual key code. A code may have a name without a keysym: 63 is named here but
// has no row in kKeys.
struct KeyNameEntry {
    quint16 macKeyCode;
    KeyName name;
};

constexpr auto kKeyNames = std::to_array<KeyNameEntry>({
    {36, {u"↩", u"Enter"}},      {48, {u"⇥", u"Tab"}},        {51, {u"⌫", u"Backspace"}},
    {53, {u"⎋", u"Esc"}},        {117, {u"⌦", u"Delete"}},    {114, {nullptr, u"Insert"}},
    {115, {u"↖", u"Home"}},      {119, {u"↘", u"End"}},       {116, {u"⇞", u"Page Up"}},
    {121, {u"⇟", u"Page Down"}}, {123, {u"←", u"←"}},         {124, {u"→", u"→"}},
    {125, {u"↓", u"↓"}},         {126, {u"↑", u"↑"}},         {71, {nullptr, u"Num Lock"}},
    {76, {u"⌤", u"Num Enter"}},  {95, {nullptr, u"Num ,"}},   {110, {nullptr, u"Menu"}},
    {57, {nullptr, u"Caps Lock"}}, {63, {nullptr, u"Fn"}},    {72, {nullptr, u"Volume +"}},
    {73, {nullptr, u"Volume −"}}, {102, {nullptr, u"Eisu"}},  {104, {nullptr, u"Kana"}},
});

} // namespace

std::span<const ShortcutModifier> shortcutModifiers()
{
    // The view points into a constant with static storage, so callers may keep it.
    return kModifiers;
}

std::optional<KeyName> keyName(quint16 keyCode)
{
    for (const KeyNameEntry &entry : kKeyNames) {
        if (entry.macKeyCode == keyCode)
            return entry.name;
    }
    // Modifier keys take their label from kModifiers, so the word is written once. Left and right
    // share it: 56 and 60 both give "Shift", with no symbol.
    for (const ShortcutModifier &modifier : kModifiers) {
        if (modifier.leftKeyCode == keyCode || modifier.rightKeyCode == keyCode)
            return KeyName{nullptr, modifier.name};
    }
    return std::nullopt;
}

std::optional<int> functionKeyNumber(quint16 keyCode)
{
    // Goes through the keysym because the virtual key codes of the function keys are not in
    // sequence, while XK_F1 to XK_F35 are. Code 122 gives XK_F1 and so 1; code 99 gives XK_F3 and
    // so 3.
    const auto keysym = keysymForMacKeyCode(keyCode);
    if (keysym && *keysym >= XK_F1 && *keysym <= XK_F35)
        return int(*keysym - XK_F1) + 1;
    return std::nullopt;
}

std::optional<quint32> keysymForMacKeyCode(quint16 keyCode)
{
    for (const KeyEntry &entry : kKeys) {
        if (entry.macKeyCode == keyCode)
            return entry.keysym;
    }
    // Nothing rather than 0 marks an unknown code in the reverse lookups too, since 0 is a real
    // virtual key code, that of the A key.
    return std::nullopt;
}

QList<quint32> modifierKeysyms(quint64 modifiers)
{
    // Follows the table, not the bit values: 0x60000 (Shift and Control) gives XK_Control_L, then
    // XK_Shift_L. A mask without any of the known flags gives an empty list.
    QList<quint32> keys;
    for (const ShortcutModifier &modifier : kModifiers) {
        if (modifiers & modifier.flag)
            keys << modifier.keysym;
    }
    return keys;
}

std::optional<quint16> macKeyCodeForKeysym(quint32 keysym)
{
    // The table lists letters in lower case only. XK_A (0x41) becomes XK_a (0x61) and finds code
    // 0. Other shifted characters are not folded, so XK_exclam finds nothing.
    if (keysym >= XK_A && keysym <= XK_Z)
        keysym += XK_a - XK_A;
    for (const KeyEntry &entry : kKeys) {
        if (entry.keysym == keysym)
            return entry.macKeyCode;
    }
    return std::nullopt;
}

std::optional<quint16> macKeyCodeForEvdevCode(quint32 evdevCode)
{
    // Two steps: KEY_102ND gives XK_section, which gives code 10.
    for (const EvdevEntry &entry : kEvdevKeys) {
        if (entry.evdevCode == evdevCode)
            return macKeyCodeForKeysym(entry.keysym);
    }
    return std::nullopt;
}

std::optional<quint32> evdevCodeForKeysym(quint32 keysym)
{
    // Matches the keysym exactly, without the folding of macKeyCodeForKeysym(): XK_a gives KEY_A,
    // XK_A gives nothing. XK_Eisu_toggle has a virtual key code but no row here, so it gives
    // nothing either.
    for (const EvdevEntry &entry : kEvdevKeys) {
        if (entry.keysym == keysym)
            return entry.evdevCode;
    }
    return std::nullopt;
}

} // namespace brimtile
