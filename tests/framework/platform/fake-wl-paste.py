#!/usr/bin/env python3
# A stand-in for wl-paste for the Wayland watch's tests. As `wl-paste
# --list-types` it prints the types of the current copy; as `wl-paste --type
# T --watch CMD...` it reads lines from the FIFO named by FAKE_WL_CONTROL and,
# for each, makes a new copy and runs CMD with its text on standard input:
#   copy <types,comma,separated> <text as hex>
#   stall <types>      the source never finishes sending
# With FAKE_WL_INITIAL (hex) the copy there before the watch is run first.
# A copy that lacks type T runs nothing, as wl-paste does.
import os, subprocess, sys

state = os.environ["FAKE_WL_STATE"]  # the current copy's types, one a line

if sys.argv[1:] == ["--list-types"]:
    try:
        with open(state) as f:
            types = f.read()
    except FileNotFoundError:
        sys.exit(1)  # nothing copied
    sys.stdout.write(types)
    sys.exit(0 if types else 1)

if len(sys.argv) < 5 or sys.argv[1] != "--type" or sys.argv[3] != "--watch":
    sys.exit(2)
wanted, command = sys.argv[2], sys.argv[4:]
stalled = []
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
            relay.wait()  # copies come one after the other
        else:
            stalled.append(relay)
