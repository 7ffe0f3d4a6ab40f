#!/usr/bin/env python3
"""Writes the preference-file fixtures in both property-list forms.

Run from this folder: python3 make_plists.py
"""
import datetime
import plistlib

ID = "6F9619FF-8B86-D011-B42D-00C04FC964FF"

lists = {
    # A preferences file as the older release left it.
    "prefs": {
        "NSWindow Frame Brimtile": "100 100 800 600 0 0 1440 875 ",
        "computerID": ID,
        "claudeCode.connected": True,
        "SUEnableAutomaticChecks": 1,
    },
    # Values of every kind before the key, nested containers included.
    "mixed": {
        "a.data": b"\x00\x01\x02",
        "b.date": datetime.datetime(2024, 5, 1, 12, 0, 0),
        "c.list": [1, 2.5, "x", {"inner": [True, False]}],
        "d.dict": {"computerID": "not this one"},
        "computerID": "Mäc-ïd ☃",
        "z.real": 3.25,
    },
    # The key is there but holds a number.
    "number": {"computerID": 42},
    # The key is there but empty.
    "empty": {"computerID": ""},
    # No key at all.
    "missing": {"other": "value"},
    # The top level is a list, not a dictionary.
    "toplist": ["computerID", ID],
}

for name, value in lists.items():
    with open(f"{name}.xml.plist", "wb") as f:
        plistlib.dump(value, f, fmt=plistlib.FMT_XML, sort_keys=False)
    with open(f"{name}.binary.plist", "wb") as f:
        plistlib.dump(value, f, fmt=plistlib.FMT_BINARY, sort_keys=False)
