#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The saver's cost on a Wayland compositor against the same run on X: the
# layer-shell host on headless sway (pixman) beside the SDL host on Xvfb,
# both with one 1280x720 screen, the saver, the compositor and the X server
# pinned to the same CPU. For each movie (the demo disc as it is, and an
# H.264 1280x720 movie alone on a disc, each played as the saver chooses),
# 5 interleaved pairs (the order alternates), each run 6 s from its first
# movie frame, ended by SIGTERM: CPU time (user + system) of the saver plus
# what the compositor or X server spent meanwhile; printed as
# min/median/max of the pair ratios sway/Xvfb. The bar is 1.2.
#   bench/wayland_bench.sh path/to/qmsmov
# BENCH_PAIRS changes the number of pairs, BENCH_CPU the CPU, BENCH_SECONDS
# the length of a run.
set -euo pipefail
QMSMOV=$(realpath "${1:?usage: $0 path/to/qmsmov}")
BUILD=$(dirname "$QMSMOV")
command -v sway >/dev/null || { echo "wayland_bench: sway is not installed (tools/setup.sh)" >&2; exit 1; }
id qmswl >/dev/null 2>&1 || [ "$(id -u)" -ne 0 ] ||
  useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin qmswl
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
# The demo disc, and the H.264 movie on a disc of its own.
"$BUILD/mkdemodisc" "$WORK/demo" >/dev/null
ffmpeg -v error -nostdin -y -f lavfi -i "testsrc2=size=1280x720:rate=25:duration=20" -c:v libx264 \
  -pix_fmt yuv420p -movie_timescale 600 -video_track_timescale 600 -f mov "$WORK/h264-1280x720.mov"
BENCH_DIR=$(dirname "$0") python3 - "$QMSMOV" "$WORK" <<'PY'
import os, signal, statistics, subprocess, sys, time
sys.path.insert(0, os.environ["BENCH_DIR"])
from one_movie import one_movie_windows
from wayland import Sway
from xvfb import Xvfb

qmsmov, work = sys.argv[1:3]
pairs = int(os.environ.get("BENCH_PAIRS", "5"))
seconds = float(os.environ.get("BENCH_SECONDS", "6"))
cpu = os.environ.get("BENCH_CPU", str(max(os.sched_getaffinity(0))))
pin = ["taskset", "-c", cpu]

def demo_windows():
    d = f"{work}/demo-win"
    os.makedirs(d, exist_ok=True)
    with open(f"{d}/drives.ini", "w") as f:
        f.write(f"[Drives]\r\nE=cdrom,{work}/demo\r\n")
    return d

cases = [("demo disc", demo_windows()),
         ("h264 1280x720", one_movie_windows(f"{work}/h264", f"{work}/h264-1280x720.mov"))]

def run(server, env, windir):
    """CPU seconds of the saver and of the server while it ran."""
    trace = f"{windir}/trace"
    if os.path.exists(trace):
        os.remove(trace)
    env = dict(env, QMS_WINDIR=windir, QMS_TRACE="movie,host", QMS_TRACE_FILE=trace, SDL_AUDIODRIVER="dummy")
    before = server.cpu()
    p = subprocess.Popen(pin + [qmsmov, "/s"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
    t0 = time.monotonic()
    while "draws movie" not in (open(trace).read() if os.path.exists(trace) else ""):
        if time.monotonic() - t0 > 30 or p.poll() is not None:
            sys.exit("the saver did not draw a movie")
        time.sleep(0.01)
    time.sleep(seconds)
    p.send_signal(signal.SIGTERM)
    _, status, usage = os.wait4(p.pid, 0)
    if os.waitstatus_to_exitcode(status) != 128 + signal.SIGTERM:
        sys.exit(f"the saver ended with {os.waitstatus_to_exitcode(status)}")
    host = open(trace).read()
    return usage.ru_utime + usage.ru_stime + server.cpu() - before, host

sway = Sway("1280x720", cpu)
x = Xvfb("1280x720x24", cpu)
wayland_env = sway.env({k: v for k, v in os.environ.items() if k not in ("DISPLAY", "QMS_LAYER_SHELL")})
x11_env = dict({k: v for k, v in os.environ.items() if k != "WAYLAND_DISPLAY"}, DISPLAY=x.display,
               SDL_VIDEODRIVER="x11")
try:
    print(f"{'case':16} {'sway (s)':>9} {'Xvfb (s)':>9}   sway/Xvfb min / median / max   (bar 1.2)")
    worst = 0
    for name, windir in cases:
        ratios, w_all, x_all = [], [], []
        for i in range(pairs):
            order = [("w", sway, wayland_env), ("x", x, x11_env)]
            if i % 2:
                order.reverse()
            got = {}
            for side, server, env in order:
                got[side], trace = run(server, env, windir)
                if side == "w" and "layer-shell" not in trace:
                    sys.exit("the saver on sway did not use the layer-shell host")
            ratios.append(got["w"] / got["x"])
            w_all.append(got["w"])
            x_all.append(got["x"])
        med = statistics.median(ratios)
        worst = max(worst, med)
        print(f"{name:16} {statistics.median(w_all):9.2f} {statistics.median(x_all):9.2f}   "
              f"{min(ratios):.2f} / {med:.2f} / {max(ratios):.2f}")
    print("within the bar" if worst <= 1.2 else "OVER the bar")
finally:
    sway.close()
    x.close()
PY
