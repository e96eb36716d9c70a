#!/usr/bin/env python3
"""Presses key combinations ("Tab", "shift+Tab") on $DISPLAY through XTEST,
by the keycodes the current keymap gives them, and leaves the keyboard group
alone. xdotool locks the group a key was found in and restores the old one
afterwards, which undoes a group that the program under test locked in
answer to that very key."""
import ctypes
import sys

x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

NAMES = {"shift": "Shift_L", "ctrl": "Control_L", "alt": "Alt_L"}


def main():
    display = x11.XOpenDisplay(None)
    if not display:
        print("view-xtest-keys: cannot open the display", file=sys.stderr)
        return 2
    for combination in sys.argv[1:]:
        codes = []
        for name in combination.split("+"):
            keysym = x11.XStringToKeysym(NAMES.get(name.lower(), name).encode())
            code = x11.XKeysymToKeycode(display, keysym) if keysym else 0
            if not code:
                print(f"view-xtest-keys: no key for {name}", file=sys.stderr)
                return 2
            codes.append(code)
        for code in codes:
            xtst.XTestFakeKeyEvent(display, code, 1, 0)
        for code in reversed(codes):
            xtst.XTestFakeKeyEvent(display, code, 0, 0)
        x11.XSync(display, 0)
    return 0


if __name__ == "__main__":
    sys.exit(main())
