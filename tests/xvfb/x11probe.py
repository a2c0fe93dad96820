# SPDX-License-Identifier: GPL-3.0-or-later
"""Asks the X server what a client sees, through Xlib (ctypes), for the
real-window scripts:
  x11probe.py grab            whether another client can grab the keyboard
                              and the pointer now ("keyboard pointer": 1 or 0)
  x11probe.py idle SECONDS    with the server's screen saver set to start after 1 s
                              idle: how far the user's idle time (XScreenSaverQueryInfo)
                              grew in SECONDS, in ms, and the screen-saver state
                              then (off, on, cycle, disabled). One connection
                              throughout: the server resets the idle time when
                              a client disconnects.
  x11probe.py window W H X Y STOP
                              makes and shows a plain window, prints its id,
                              keeps it until the file STOP exists
  x11probe.py hold STOP       grabs the keyboard and the pointer, prints
                              "held", keeps them until the file STOP exists
  x11probe.py delete WID       asks the window to close, as a window manager's
                              close does (WM_PROTOCOLS WM_DELETE_WINDOW)
  x11probe.py pixmap STOP     makes a pixmap, prints its id, keeps it until
                              the file STOP exists
  x11probe.py crtcs-off       switches every CRTC of the screen off (RandR):
                              the server then shows nothing on any output
"""
import ctypes
import os
import sys
import time

x11 = ctypes.CDLL('libX11.so.6')
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XGrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
x11.XGrabPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_uint, ctypes.c_int, ctypes.c_int,
                             ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
x11.XUngrabKeyboard.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XUngrabPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XCreateSimpleWindow.restype = ctypes.c_ulong
x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                    ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
for name in ('XMapWindow', 'XDestroyWindow'):
    getattr(x11, name).argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

display = x11.XOpenDisplay(None)
if not display:
    sys.exit('x11probe: no display')
root = x11.XDefaultRootWindow(display)
GrabModeAsync, GrabSuccess, CurrentTime = 1, 0, 0


def wait_for_file(path):
    """Returns once the file exists: the caller's sign to let go."""
    while not os.path.exists(path):
        time.sleep(0.02)


if sys.argv[1] == 'grab':
    keyboard = x11.XGrabKeyboard(display, root, 0, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess
    pointer = x11.XGrabPointer(display, root, 0, 0, GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime) == GrabSuccess
    x11.XUngrabKeyboard(display, CurrentTime)
    x11.XUngrabPointer(display, CurrentTime)
    x11.XSync(display, 0)
    print(int(keyboard), int(pointer))
elif sys.argv[1] == 'idle':
    class Info(ctypes.Structure):
        _fields_ = [('window', ctypes.c_ulong), ('state', ctypes.c_int), ('kind', ctypes.c_int),
                    ('til_or_since', ctypes.c_ulong), ('idle', ctypes.c_ulong), ('eventMask', ctypes.c_ulong)]
    xss = ctypes.CDLL('libXss.so.1')
    xss.XScreenSaverQueryInfo.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(Info)]
    def query():
        info = Info()
        if not xss.XScreenSaverQueryInfo(display, root, ctypes.byref(info)):
            sys.exit('x11probe: no screen-saver extension')
        return info.idle, ['off', 'on', 'cycle', 'disabled'][info.state]
    x11.XSetScreenSaver.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_int]
    x11.XSetScreenSaver(display, 1, 0, 1, 1)  # blank after 1 s, never cycle
    x11.XSync(display, 0)
    idle0, _ = query()
    time.sleep(float(sys.argv[2]))
    idle1, state = query()
    x11.XSetScreenSaver(display, -1, -1, 2, 2)  # the server's defaults back
    print(idle1 - idle0, state)
elif sys.argv[1] == 'window':
    w, h, x, y = (int(v) for v in sys.argv[2:6])
    window = x11.XCreateSimpleWindow(display, root, x, y, w, h, 0, 0, 0)
    x11.XMapWindow(display, window)
    x11.XSync(display, 0)
    print(hex(window), flush=True)
    wait_for_file(sys.argv[6])
    x11.XDestroyWindow(display, window)
    x11.XSync(display, 0)
elif sys.argv[1] == 'hold':
    if (x11.XGrabKeyboard(display, root, 0, GrabModeAsync, GrabModeAsync, CurrentTime) != GrabSuccess or
            x11.XGrabPointer(display, root, 0, 0, GrabModeAsync, GrabModeAsync, 0, 0, CurrentTime) != GrabSuccess):
        sys.exit('x11probe: the keyboard and pointer cannot be grabbed')
    x11.XSync(display, 0)
    print('held', flush=True)
    wait_for_file(sys.argv[2])
    x11.XUngrabKeyboard(display, CurrentTime)
    x11.XUngrabPointer(display, CurrentTime)
    x11.XSync(display, 0)
elif sys.argv[1] == 'delete':
    class ClientMessage(ctypes.Structure):
        _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong), ('send_event', ctypes.c_int),
                    ('display', ctypes.c_void_p), ('window', ctypes.c_ulong), ('message_type', ctypes.c_ulong),
                    ('format', ctypes.c_int), ('data', ctypes.c_long * 5), ('pad', ctypes.c_long * 12)]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    window = int(sys.argv[2], 0)
    message = ClientMessage(type=33, window=window, format=32,
                            message_type=x11.XInternAtom(display, b'WM_PROTOCOLS', 0))
    message.data[0] = x11.XInternAtom(display, b'WM_DELETE_WINDOW', 0)
    if not x11.XSendEvent(display, window, 0, 0, ctypes.byref(message)):
        sys.exit('x11probe: the message cannot be sent')
    x11.XSync(display, 0)
elif sys.argv[1] == 'pixmap':
    x11.XCreatePixmap.restype = ctypes.c_ulong
    x11.XCreatePixmap.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_uint, ctypes.c_uint, ctypes.c_uint]
    x11.XFreePixmap.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    pixmap = x11.XCreatePixmap(display, root, 64, 64, 24)
    x11.XSync(display, 0)
    print(hex(pixmap), flush=True)
    wait_for_file(sys.argv[2])
    x11.XFreePixmap(display, pixmap)
    x11.XSync(display, 0)
elif sys.argv[1] == 'crtcs-off':
    class Resources(ctypes.Structure):
        _fields_ = [('timestamp', ctypes.c_ulong), ('configTimestamp', ctypes.c_ulong), ('ncrtc', ctypes.c_int),
                    ('crtcs', ctypes.POINTER(ctypes.c_ulong)), ('noutput', ctypes.c_int), ('outputs', ctypes.c_void_p),
                    ('nmode', ctypes.c_int), ('modes', ctypes.c_void_p)]
    xrandr = ctypes.CDLL('libXrandr.so.2')
    xrandr.XRRGetScreenResources.restype = ctypes.POINTER(Resources)
    xrandr.XRRGetScreenResources.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    xrandr.XRRSetCrtcConfig.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                        ctypes.c_int, ctypes.c_ulong, ctypes.c_ushort, ctypes.c_void_p, ctypes.c_int]
    resources = xrandr.XRRGetScreenResources(display, root)
    for i in range(resources[0].ncrtc):  # no mode, no outputs: off
        if xrandr.XRRSetCrtcConfig(display, resources, resources[0].crtcs[i], CurrentTime, 0, 0, 0, 1, None, 0):
            sys.exit('x11probe: a CRTC cannot be switched off')
    x11.XSync(display, 0)
x11.XCloseDisplay(display)
