#!/usr/bin/env python3
"""Fills the button editor's name field the way voice control and screen
readers do, over the accessibility bus: opens the buttons page and a new
button through the nodes' actions, sets the "Nome" field's whole text with
EditableText.SetTextContents, and prints as JSON what a screen reader reads
before and after: the field's text, whether "Criar" can be pressed, and
which of the editor's problems it tells (the missing name; the app that a
new button, which opens an app, still has to choose).

Usage: atspi_fill.py <application name> <text>
"""
import json
import sys
import time

import pyatspi

from atspi_tree import find_app, nodes

NO_NAME = "Dê um nome ao botão."
NO_APP = "Escolha o app."


def first(app, predicate, timeout=20):
    end = time.time() + timeout
    while time.time() < end:
        for node, entry in nodes(app):
            if predicate(entry):
                return node, entry
        time.sleep(0.3)
    return None, None


def press(app, name):
    node, entry = first(app, lambda e: e["name"] == name and "Press" in e["actions"])
    if node is None:
        return False
    node.queryAction().doAction(entry["actions"].index("Press"))
    return True


def reading(app, field):
    create, _ = first(app, lambda e: e["role"] == "push button" and e["name"] == "Criar", timeout=5)
    names = [entry["name"] for _, entry in nodes(app)]
    return {
        "text": field.queryText().getText(0, -1),
        "createEnabled": create is not None
        and create.getState().contains(pyatspi.STATE_ENABLED),
        "saysNoName": NO_NAME in names,
        "saysNoApp": NO_APP in names,
    }


def main():
    app = find_app(sys.argv[1])
    if app is None:
        print(json.dumps({"error": "no application named " + sys.argv[1]}))
        return 1
    if not press(app, "Botões") or not press(app, "Novo botão"):
        print(json.dumps({"error": "could not open a new button's editor"}))
        return 1
    field, _ = first(app, lambda e: e["name"] == "Nome" and e["role"] in ("text", "entry"))
    if field is None:
        print(json.dumps({"error": "no field named Nome"}))
        return 1
    result = {"interfaces": pyatspi.listInterfaces(field), "before": reading(app, field)}
    try:
        result["set"] = field.queryEditableText().setTextContents(sys.argv[2])
    except NotImplementedError:
        result["set"] = "no EditableText"
    time.sleep(1.0)
    result["after"] = reading(app, field)
    print(json.dumps(result))
    return 0


if __name__ == "__main__":
    sys.exit(main())
