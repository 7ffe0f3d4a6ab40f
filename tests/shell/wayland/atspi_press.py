#!/usr/bin/env python3
"""Presses a push button of an application the way a person with a screen
reader would: waits for the application on the accessibility bus, finds a
showing push button with the given name in a window that is active (has the
keyboard focus) and runs its first action. Exits 1 when no such button
showed in time.

Usage: atspi_press.py <application> <button name> [<seconds>]
"""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

sys.dont_write_bytecode = True  # nothing written beside the sources
from atspi_consent import walk  # noqa: E402


def in_active_window(node):
    while node is not None:
        if node.get_role_name() in ("frame", "window", "dialog"):
            return node.get_state_set().contains(Atspi.StateType.ACTIVE)
        node = node.get_parent()
    return False


def button(application, name):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None or app.get_name() != application:
            continue
        for node in walk(app):
            if (node.get_role_name() == "push button" and node.get_name() == name
                    and node.get_state_set().contains(Atspi.StateType.SHOWING)
                    and in_active_window(node)):
                return node
    return None


def main():
    application, name = sys.argv[1], sys.argv[2]
    timeout = float(sys.argv[3]) if len(sys.argv) > 3 else 30.0
    end = time.monotonic() + timeout
    while True:
        node = button(application, name)
        if node is not None:
            break
        if time.monotonic() > end:
            print(f"no button {name!r} in {application!r}")
            return 1
        time.sleep(0.2)
    action = node.get_action_iface() if hasattr(node, "get_action_iface") else node
    action.do_action(0)
    print("pressed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
