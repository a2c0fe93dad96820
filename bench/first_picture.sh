#!/usr/bin/env bash
# Start to the first picture of a movie on the screen, read off the X
# server (a pixel of the movie's box lit), on a server of its own with no
# window manager: interleaved runs of each program given, min/median/max.
#   bench/first_picture.sh QMSMOV [QMSMOV...]
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 QMSMOV [QMSMOV...]" >&2; exit 2; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
ffmpeg -v error -nostdin -y -f lavfi -i "color=c=white:size=1280x720:rate=25:duration=10" \
  -c:v libx264 -pix_fmt yuv420p -movie_timescale 600 -video_track_timescale 600 -f mov "$WORK/movie.mov"
BENCH_DIR=$(dirname "$0") python3 - "$WORK" "$@" <<'PY'
import ctypes, os, statistics, subprocess, sys, time
sys.path.insert(0, os.environ["BENCH_DIR"])
from one_movie import one_movie_windows
from xvfb import Xvfb

work, programs = sys.argv[1], sys.argv[2:]
ROUNDS = int(os.environ.get("ROUNDS", "7"))
W, H = 1280, 720
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                          ctypes.c_ulong, ctypes.c_int]
x11.XGetPixel.restype = ctypes.c_ulong
x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

windir = one_movie_windows(f"{work}/movie", f"{work}/movie.mov")

def first_picture(program):
    x = Xvfb(f"{W}x{H}x24")
    d = x11.XOpenDisplay(x.display.encode())
    root = x11.XDefaultRootWindow(d)
    env = dict(os.environ, DISPLAY=x.display, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy", QMS_WINDIR=windir)
    env.pop("XSCREENSAVER_WINDOW", None)
    t0 = time.monotonic()
    p = subprocess.Popen([program, "/s"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        while time.monotonic() - t0 < 10:
            img = x11.XGetImage(d, root, W // 2, H // 2, 1, 1, 0xFFFFFFFF, 2)  # ZPixmap
            if img and x11.XGetPixel(img, 0, 0) & 0xFFFFFF == 0xFFFFFF:  # (1x1 images are left to the end)
                return (time.monotonic() - t0) * 1000
            time.sleep(0.001)
        raise SystemExit(f"{program}: no picture within 10 s")
    finally:
        p.terminate()
        p.wait()
        x11.XCloseDisplay(d)
        x.close()

times = {p: [] for p in programs}
for _ in range(ROUNDS):
    for p in programs:
        times[p].append(first_picture(p))
print(f"start to the first picture on the screen, ms ({ROUNDS} interleaved rounds, no window manager)")
for p in programs:
    t = times[p]
    print(f"  {p:40} min {min(t):6.1f}  median {statistics.median(t):6.1f}  max {max(t):6.1f}")
PY
