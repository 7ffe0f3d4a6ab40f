#!/usr/bin/env python3
"""Reads an application's windows the way a screen reader does, over the
accessibility bus, and prints them as JSON: one object per node with its
role, name, states, actions and, for text, its text. With a second argument,
it then presses the first node of that name through its accessibility
action and prints the tree again ("after").

With steps instead, it runs them in turn and prints the tree after each
("steps"), as an assistive tool would drive the window:
  press:<name>        presses the first node of that name
  set:<name>=<text>   sets the text of the first editable node of that name
                      (EditableText.SetTextContents)
  wait:<name>         waits until a node of that name shows

Usage: atspi_tree.py <application name> [<name of a node to press> | <step>...]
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
        interfaces = pyatspi.listInterfaces(node)
        text = None
        if "Text" in interfaces:
            reader = node.queryText()
            text = reader.getText(0, reader.characterCount)
        yield node, {
            "depth": depth,
            "role": node.getRoleName(),
            "name": node.name,
            "selected": states.contains(pyatspi.STATE_SELECTED),
            "focusable": states.contains(pyatspi.STATE_FOCUSABLE),
            "editable": "EditableText" in interfaces,
            "actions": [action.getName(i) for i in range(action.nActions)] if action else [],
            "text": text,
        }
        for child in node:
            if child is not None:
                yield from nodes(child, depth + 1)
    except Exception as error:  # a node that went away while being read
        yield node, {"depth": depth, "role": "gone", "name": str(error), "selected": False,
                     "focusable": False, "editable": False, "actions": [], "text": None}


def tree(app):
    return [entry for _, entry in nodes(app)]


def press(app, name):
    for node, entry in nodes(app):
        if entry["name"] == name and "Press" in entry["actions"]:
            node.queryAction().doAction(entry["actions"].index("Press"))
            return True
    return False


def set_text(app, name, text):
    for node, entry in nodes(app):
        if entry["name"] == name and entry["editable"]:
            return bool(node.queryEditableText().setTextContents(text))
    return False


def wait_for(app, name, timeout=20):
    end = time.time() + timeout
    while time.time() < end:
        if any(entry["name"] == name for _, entry in nodes(app)):
            return True
        time.sleep(0.3)
    return False


def run_step(app, step):
    kind, _, rest = step.partition(":")
    if kind == "press":
        done = press(app, rest)
    elif kind == "set":
        name, _, text = rest.partition("=")
        done = set_text(app, name, text)
    elif kind == "wait":
        done = wait_for(app, rest)
    else:
        done = False
    time.sleep(0.5)
    return {"step": step, "done": done, "tree": tree(app)}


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
    steps = sys.argv[2:]
    if steps and ":" in steps[0]:
        result["steps"] = [run_step(app, step) for step in steps]
    elif steps:
        press(app, steps[0])
        time.sleep(1.0)
        result["after"] = tree(app)
    print(json.dumps(result))
    return 0


if __name__ == "__main__":
    sys.exit(main())
