#!/usr/bin/python3
"""atspi_listener.py OUTPUT: records what a screen reader hears from the editor.

Listens on the accessibility bus as a screen reader does and writes one JSON
line per event: focus changes (and the focused state), active descendants,
name changes and objects that show. Each line holds the event's type and the
source's role, name and description, read when the event comes, as a reader
reads them. Writes "ready" on its first line once it listens; stops on SIGTERM.
"""
import json
import signal
import sys

import pyatspi

EVENTS = (
    "focus:",
    "object:state-changed:focused",
    "object:state-changed:showing",
    "object:active-descendant-changed",
    "object:property-change:accessible-name",
    "object:announcement",
)


def describe(accessible):
    try:
        return {
            "role": accessible.getRoleName(),
            "name": accessible.name or "",
            "description": accessible.description or "",
        }
    except Exception as error:  # the object may be gone by now
        return {"role": "", "name": "", "description": "", "error": str(error)}


def main():
    # Appended to, so the test can write its marks between the events.
    output = open(sys.argv[1], "a", encoding="utf-8")

    def record(event):
        if event.type.startswith("object:state-changed") and not event.detail1:
            return  # a state lost tells a reader nothing to speak
        line = {"type": event.type}
        line.update(describe(event.source))
        if event.type == "object:active-descendant-changed" and event.any_data is not None:
            line["child"] = describe(event.any_data)
        if event.type == "object:announcement":
            line["text"] = str(event.any_data)
        output.write(json.dumps(line, ensure_ascii=False) + "\n")
        output.flush()

    for kind in EVENTS:
        pyatspi.Registry.registerEventListener(record, kind)
    signal.signal(signal.SIGTERM, lambda *_: pyatspi.Registry.stop())
    output.write("ready\n")
    output.flush()
    pyatspi.Registry.start()


if __name__ == "__main__":
    main()
