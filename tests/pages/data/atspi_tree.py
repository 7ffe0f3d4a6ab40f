#!/usr/bin/env python3
"""Reads an application's windows the way a screen reader does, over the
accessibility bus, and prints them as JSON: one object per node with its
role, name, states and actions. With more arguments, it then presses the
first node of each name in turn through its accessibility action and reads
the tree again after each press: "after" is the tree after the first press,
"visited" the trees after every press, in order.

Usage: atspi_tree.py <application name> [<name of a node to press>...]
"""
import json
import sys
import time

import pyatspi


def find_app(name, timeout=30):
    end = time.time() + timeout
    while time.time() < end:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == name and app.childCount > 0:
                return app
        time.sleep(0.2)
    return None


def nodes(node, depth=0):
    try:
        states = node.getState()
        action = node.queryAction() if "Action" in pyatspi.listInterfaces(node) else None
        yield node, {
            "depth": depth,
            "role": node.getRoleName(),
            "name": node.name,
            "selected": states.contains(pyatspi.STATE_SELECTED),
            "focusable": states.contains(pyatspi.STATE_FOCUSABLE),
            "actions": [action.getName(i) for i in range(action.nActions)] if action else [],
        }
        for child in node:
            if child is not None:
                yield from nodes(child, depth + 1)
    except Exception as error:  # a node that went away while being read
        yield node, {"depth": depth, "role": "gone", "name": str(error), "selected": False,
                     "focusable": False, "actions": []}


def tree(app):
    return [entry for _, entry in nodes(app)]


def main():
    app = find_app(sys.argv[1])
    if app is None:
        print(json.dumps({"error": "no application named " + sys.argv[1]}))
        return 1
    # Wait for the window's content, not only the application node.
    end = time.time() + 20
    before = tree(app)
    while len(before) < 20 and time.time() < end:
        time.sleep(0.3)
        before = tree(app)
    result = {"before": before}
    visited = []
    for name in sys.argv[2:]:
        for node, entry in nodes(app):
            if entry["name"] == name and "Press" in entry["actions"]:
                node.queryAction().doAction(entry["actions"].index("Press"))
                break
        time.sleep(1.0)
        visited.append(tree(app))
    if visited:
        result["after"] = visited[0]
        result["visited"] = visited
    print(json.dumps(result))
    return 0


if __name__ == "__main__":
    sys.exit(main())
