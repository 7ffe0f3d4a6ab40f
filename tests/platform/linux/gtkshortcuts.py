#!/usr/bin/env python3
"""Prints what GTK's dbusmenu reader (libdbusmenu-gtk: XFCE's panel,
Cinnamon's status icons, waybar) shows for dbusmenu "shortcut" properties:
per shortcut, one line with the accelerator's text as GTK writes it, or an
empty line where the entry shows none.

Its one argument is a JSON array of shortcuts, each a list of chords, each
a list of key names, as the property holds them.

The reader's rules (dbusmenu_menuitem_property_get_shortcut and
refresh_shortcut): a shortcut of other than one chord shows nothing; in the
chord, "Control", "Alt", "Shift" and "Super" are modifiers and every other
name is read by gtk_accelerator_parse, the last one read standing; a key
of 0 shows nothing."""

import json
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

MODIFIERS = {
    "Control": Gdk.ModifierType.CONTROL_MASK,
    "Alt": Gdk.ModifierType.MOD1_MASK,
    "Shift": Gdk.ModifierType.SHIFT_MASK,
    "Super": Gdk.ModifierType.SUPER_MASK,
}


def shown(chords):
    if len(chords) != 1:
        return ""
    key = 0
    modifiers = Gdk.ModifierType(0)
    for name in chords[0]:
        if name in MODIFIERS:
            modifiers |= MODIFIERS[name]
        else:
            key, _ = Gtk.accelerator_parse(name)
    return Gtk.accelerator_get_label(key, modifiers) if key else ""


for shortcut in json.loads(sys.argv[1]):
    print(shown(shortcut))
