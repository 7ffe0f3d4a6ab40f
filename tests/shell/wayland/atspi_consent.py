#!/usr/bin/env python3
"""Answers the desktop's remote-control consent dialog the way a person with
a screen reader would: waits for the window "Remote desktop" of
xdg-desktop-portal-gnome on the accessibility bus, and either ticks "Allow
remote interaction" and presses "Share", or presses "Cancel", or with
"None" presses nothing and leaves the dialog open. Prints the texts of the
dialog as JSON ({"texts": [...]}); exits 1 when no dialog showed in time.

Usage: atspi_consent.py Share|Cancel|None [<seconds>]
"""
import json
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

APP = "xdg-desktop-portal-gnome"
ALLOW = "Allow remote interaction"


def walk(node):
    try:
        yield node
        for i in range(node.get_child_count()):
            child = node.get_child_at_index(i)
            if child is not None:
                yield from walk(child)
    except Exception:  # a node that went away while being read
        return


def label(node):
    # GTK 4 names a button by its mnemonic and its label ("_Share Share").
    return (node.get_name() or "").split(" ")[-1]


def dialog():
    # The newest one: a dialog whose portal went away stays open.
    found = None
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None or app.get_name() != APP:
            continue
        for node in walk(app):
            if node.get_role_name() == "frame" and node.get_name() == "Remote desktop":
                found = node
    return found


def find(window, role, name):
    for node in walk(window):
        if node.get_role_name() == role and (node.get_name() == name or label(node) == name):
            return node
    return None


def press(node):
    action = node.get_action_iface() if hasattr(node, "get_action_iface") else node
    action.do_action(0)


def main():
    answer = sys.argv[1]
    timeout = float(sys.argv[2]) if len(sys.argv) > 2 else 30.0
    end = time.monotonic() + timeout
    while True:
        window = dialog()
        if window is not None and answer == "None":
            break
        button = find(window, "push button", answer) if window else None
        box = find(window, "check box", ALLOW) if window else None
        if button is not None and (answer != "Share" or box is not None):
            break
        if time.monotonic() > end:
            print(json.dumps({"error": "no consent dialog"}))
            return 1
        time.sleep(0.2)
    texts = [n.get_name() for n in walk(window) if n.get_role_name() == "label" and n.get_name()]
    if answer == "None":
        print(json.dumps({"texts": texts}))
        return 0
    if answer == "Share":
        if not box.get_state_set().contains(Atspi.StateType.CHECKED):
            press(box)
        # "Share" takes presses only once the box is ticked.
        for _ in range(50):
            if button.get_state_set().contains(Atspi.StateType.SENSITIVE):
                break
            time.sleep(0.1)
    press(button)
    print(json.dumps({"texts": texts}))
    return 0


if __name__ == "__main__":
    sys.exit(main())
