#!/usr/bin/python3
"""Prints what a screen reader sees of one application, as JSON.

Usage: accessibility-tree.py APPLICATION-NAME

Reads the desktop's accessibility bus (AT-SPI) with pyatspi, as Orca does,
and prints the application's tree: for every object its role, name,
description, states, its text when it has any and its children. Prints
null when no application of that name is on the bus.
"""
import json
import sys

import pyatspi

MAX_NODES = 5000


def text_of(accessible):
    try:
        text = accessible.queryText()
    except NotImplementedError:
        return None
    return text.getText(0, -1)


def node(accessible, budget):
    budget[0] -= 1
    states = accessible.getState().getStates()
    result = {
        "role": accessible.getRoleName(),
        "name": accessible.name,
        "description": accessible.description,
        "states": sorted(pyatspi.stateToString(s) for s in states),
        "children": [],
    }
    text = text_of(accessible)
    if text is not None:
        result["text"] = text
    for i in range(accessible.childCount):
        if budget[0] <= 0:
            break
        child = accessible.getChildAtIndex(i)
        if child is not None:
            result["children"].append(node(child, budget))
    return result


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == sys.argv[1]:
            print(json.dumps(node(app, [MAX_NODES]), ensure_ascii=False))
            return 0
    print("null")
    return 0


if __name__ == "__main__":
    sys.exit(main())
