# SPDX-License-Identifier: GPL-3.0-or-later
"""A minimal EWMH window manager for the real-window tests.

It says that it keeps the full-screen state (_NET_SUPPORTING_WM_CHECK,
_NET_SUPPORTED), maps and places the windows that ask, and makes a window
full-screen when it asks for _NET_WM_STATE_FULLSCREEN. One line per request
on standard output: "map 0xWID", "state 0xWID add|remove|toggle ATOM...".
Runs until it is killed.
"""
import ctypes
import sys

x = ctypes.CDLL("libX11.so.6")
P, UL, I = ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int
for name, res, args in [
    ("XOpenDisplay", P, [ctypes.c_char_p]),
    ("XDefaultRootWindow", UL, [P]),
    ("XDisplayWidth", I, [P, I]),
    ("XDisplayHeight", I, [P, I]),
    ("XCreateSimpleWindow", UL, [P, UL, I, I, ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, UL, UL]),
    ("XInternAtom", UL, [P, ctypes.c_char_p, I]),
    ("XGetAtomName", ctypes.c_char_p, [P, UL]),
    ("XChangeProperty", I, [P, UL, UL, UL, I, I, P, I]),
    ("XSelectInput", I, [P, UL, ctypes.c_long]),
    ("XNextEvent", I, [P, P]),
    ("XMapWindow", I, [P, UL]),
    ("XMoveResizeWindow", I, [P, UL, I, I, ctypes.c_uint, ctypes.c_uint]),
    ("XSync", I, [P, I]),
    ("XFlush", I, [P]),
]:
    f = getattr(x, name)
    f.restype, f.argtypes = res, args

XA_ATOM, XA_WINDOW = 4, 33
MAP_REQUEST, CONFIGURE_REQUEST, CLIENT_MESSAGE = 20, 23, 33
SUBSTRUCTURE_NOTIFY, SUBSTRUCTURE_REDIRECT = 1 << 19, 1 << 20

d = x.XOpenDisplay(None)
if not d:
    sys.exit("ewmh_stub: no display")
root = x.XDefaultRootWindow(d)
atom = lambda n: x.XInternAtom(d, n.encode(), 0)
state, fullscreen = atom("_NET_WM_STATE"), atom("_NET_WM_STATE_FULLSCREEN")

check = x.XCreateSimpleWindow(d, root, -10, -10, 1, 1, 0, 0, 0)
ids = (UL * 1)(check)
for w in (check, root):
    x.XChangeProperty(d, w, atom("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, 32, 0, ids, 1)
supported = (UL * 2)(state, fullscreen)
x.XChangeProperty(d, root, atom("_NET_SUPPORTED"), XA_ATOM, 32, 0, supported, 2)
x.XSelectInput(d, root, SUBSTRUCTURE_NOTIFY | SUBSTRUCTURE_REDIRECT)
x.XSync(d, 0)
print("ready", flush=True)

event = (ctypes.c_long * 24)()
while True:
    x.XNextEvent(d, event)
    kind = event[0] & 0xFFFFFFFF
    if kind == MAP_REQUEST:
        print(f"map 0x{event[5]:x}", flush=True)
        x.XMapWindow(d, event[5])
    elif kind == CONFIGURE_REQUEST:
        geometry = ctypes.cast(ctypes.byref(event, 48), ctypes.POINTER(ctypes.c_int))
        x.XMoveResizeWindow(d, event[5], geometry[0], geometry[1], max(geometry[2], 1), max(geometry[3], 1))
    elif kind == CLIENT_MESSAGE and event[5] == state:
        window, action, first, second = event[4], event[7], event[8], event[9]
        names = [x.XGetAtomName(d, a).decode() for a in (first, second) if a]
        print(f"state 0x{window:x} {['remove', 'add', 'toggle'][action]} {' '.join(names)}", flush=True)
        if fullscreen in (first, second) and action == 1:
            now = (UL * 1)(fullscreen)
            x.XChangeProperty(d, window, state, XA_ATOM, 32, 0, now, 1)
            x.XMoveResizeWindow(d, window, 0, 0, x.XDisplayWidth(d, 0), x.XDisplayHeight(d, 0))
    x.XFlush(d)
