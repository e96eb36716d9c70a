#!/bin/sh
# A stand-in for wl-paste for the Wayland watch's tests. `--list-types` prints
# the types of the current copy, answered here because every relay asks it
# within its deadline and starting Python can take longer than that on a
# loaded machine; `--watch` is fake-wl-paste.py.
if [ "$#" -eq 1 ] && [ "$1" = --list-types ]; then
    [ -s "$FAKE_WL_STATE" ] || exit 1 # nothing copied
    exec cat "$FAKE_WL_STATE"
fi
exec python3 "$(dirname "$(readlink -f "$0")")/fake-wl-paste.py" "$@"
