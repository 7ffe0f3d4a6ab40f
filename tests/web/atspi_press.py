#!/usr/bin/env python3
"""Presses a button in a window of a running application the way a screen
reader or another assistive tool does, over the accessibility bus: waits for
a showing window of that title holding a button of that name, prints the
window's texts as JSON ({"texts": [...]}) and presses the button through its
accessibility action. Exits 1 when no such button shows in time.

Usage: atspi_press.py <application name> <window title> <button name> [<seconds>]
"""
import json
import sys
import time

import pyatspi


def walk(node):
    try:
        yield node
        for child in node:
            if child is not None:
                yield from walk(child)
    except Exception:  # a node that went away while being read
        return


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def find(app_name, title, button_name):
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.name != app_name:
            continue
        for window in app:
            if window is None or window.name != title or not showing(window):
                continue
            for node in walk(window):
                if node.getRoleName() == "push button" and node.name == button_name and showing(node):
                    return window, node
    return None, None


def main():
    app_name, title, button_name = sys.argv[1:4]
    timeout = float(sys.argv[4]) if len(sys.argv) > 4 else 30.0
    end = time.monotonic() + timeout
    while True:
        window, button = find(app_name, title, button_name)
        if button is not None:
            break
        if time.monotonic() > end:
            print(json.dumps({"error": "no button %s in a window %s of %s" % (button_name, title, app_name)}))
            return 1
        time.sleep(0.2)
    texts = [node.name for node in walk(window) if node.getRoleName() in ("label", "static") and node.name]
    action = button.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    action.doAction(names.index("Press") if "Press" in names else 0)
    print(json.dumps({"texts": texts}))
    return 0


if __name__ == "__main__":
    sys.exit(main())
