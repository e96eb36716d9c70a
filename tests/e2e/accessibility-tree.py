#!/usr/bin/python3
"""Prints what a screen reader sees of one application, as JSON.

Usage: accessibility-tree.py APPLICATION-NAME
       accessibility-tree.py --events APPLICATION-NAME

Reads the desktop's accessibility bus (AT-SPI) with pyatspi, as Orca does,
and prints the application's tree: for every object its role, name,
description, states, its text when it has any and its children. Prints
null when no application of that name is on the bus.

With --events it listens instead, as a screen reader does, for the
application's focus and selection changes, and prints "ready" once it
listens, then one JSON line per event until it is ended.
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


def listen(application):
    def on_event(event):
        try:
            source = event.source
            if source.getApplication().name != application:
                return
            print(json.dumps({"type": event.type, "detail": event.detail1,
                              "role": source.getRoleName(), "name": source.name},
                             ensure_ascii=False), flush=True)
        except Exception:  # an object gone before it was read
            pass

    pyatspi.Registry.registerEventListener(
        on_event, "focus:", "object:state-changed:focused", "object:state-changed:selected")
    print("ready", flush=True)
    pyatspi.Registry.start()
    return 0


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--events":
        return listen(sys.argv[2])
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
