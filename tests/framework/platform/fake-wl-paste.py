#!/usr/bin/env python3
# The watch of the stand-in for wl-paste (fake-wl-paste.sh): as `wl-paste
# --type T --watch CMD...` it reads lines from the FIFO named by
# FAKE_WL_CONTROL and, for each, makes a new copy and runs CMD with its text
# on standard input:
#   copy <types,comma,separated> <text as hex>
#   stall <types>      the source never finishes sending
# With FAKE_WL_INITIAL (hex) the copy there before the watch is run first.
# A copy that lacks type T runs nothing, as wl-paste does.
import os, subprocess, sys

state = os.environ["FAKE_WL_STATE"]  # the current copy's types, one a line

if len(sys.argv) < 5 or sys.argv[1] != "--type" or sys.argv[3] != "--watch":
    sys.exit(2)
wanted, command = sys.argv[2], sys.argv[4:]
# Like wl-paste, the watch first reports the selection it finds.
if "FAKE_WL_INITIAL" in os.environ:
    subprocess.run(command, input=bytes.fromhex(os.environ["FAKE_WL_INITIAL"]))
with open(os.environ["FAKE_WL_CONTROL"]) as control:
    for line in control:
        kind, types, *rest = line.split()
        with open(state + ".new", "w") as f:
            f.write("".join(t + "\n" for t in types.split(",")))
        os.replace(state + ".new", state)
        if wanted not in types.split(","):
            continue
        relay = subprocess.Popen(command, stdin=subprocess.PIPE)
        if kind == "copy":
            relay.stdin.write(bytes.fromhex(rest[0]) if rest else b"")
            relay.stdin.close()
        # Like wl-paste, which waits for each command before it takes the
        # next copy: a stalled one holds the next until it gives up itself.
        relay.wait()
        relay.stdin.close()
