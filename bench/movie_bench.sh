#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Start to the first picture, as a viewer sees it, against mpv: each run
# starts an Xvfb server of its own, a reader (BUILD/bench/first_picture)
# that watches a patch at the screen's centre, then the player; the time is
# from the player's start to the first moment the patch is not black (the
# server's root window is black). Interleaved pairs, the order alternating;
# the player on one CPU, the X server and the reader on two others, the
# same for both sides. Cases:
#   H.264 1920x1080 at its own size on a 1920x1080 screen, mpv --fs;
#   H.264 1280x720 over the stage on a 640x480 screen, mpv --geometry=640x480+0+0.
# Printed: min/median/max in ms for each, and the min/median/max of the pair
# ratios saver/mpv.
#   bench/movie_bench.sh path/to/qmsmov
# The movies are those of bench/codec_bench.sh. BENCH_PAIRS (default 7),
# BENCH_CPU the player's CPU (default: the last).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_start "${1:-}" bench-movies-large/h264-1920x1080.mov
BENCH_DIR=$(dirname "$0") python3 - "$QMSMOV" "$BUILD" "$WORK" <<'PY'
import os, shutil, subprocess, sys, time
sys.path.insert(0, os.environ["BENCH_DIR"])
from figures import bench_pairs, cpus, spread
from one_movie import one_movie_windows
from xvfb import Xvfb

qmsmov, build, work = sys.argv[1:4]
pairs = bench_pairs()
cpu, x_cpu, reader_cpu = cpus()
pin = ["taskset", "-c", str(cpu)]

def first_picture(screen, argv, env):
    w, h = map(int, screen.split("x")[:2])
    x = Xvfb(screen, x_cpu)
    try:
        e = x.env(env)
        r = subprocess.Popen(["taskset", "-c", str(reader_cpu), f"{build}/bench/first_picture",
                              str(w // 2 - 16), str(h // 2 - 16), "32", "32", "20"],
                             env=e, stdout=subprocess.PIPE, text=True)
        if r.stdout.readline().strip() != "ready":
            sys.exit("first_picture did not start")
        t0 = time.monotonic()
        p = subprocess.Popen(pin + argv, env=e, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        seen = r.stdout.readline().strip()
        r.wait()
        p.terminate()
        p.wait()
        if not seen:
            sys.exit(f"{argv[0]}: no picture on the screen within 20 s")
        return (float(seen) - t0) * 1000
    finally:
        x.close()

def saver(path, placement, screen):
    win = one_movie_windows(f"{work}/{os.path.basename(path)}-{placement}", path, placement)
    return first_picture(screen, [qmsmov, "/s"], dict(os.environ, QMS_WINDIR=win))

def mpv(path, box, screen):
    return first_picture(screen, ["mpv", "--no-config", "--really-quiet", "--vo=x11", "--no-audio"] + box + [path],
                         dict(os.environ))

cases = [(f"{build}/bench-movies-large/h264-1920x1080.mov", 0, "1920x1080x24", ["--fs"],
          "H.264 1920x1080, own size on 1920x1080; mpv --fs"),
         (f"{build}/bench-movies/h264-1280x720.mov", 2, "640x480x24", ["--geometry=640x480+0+0"],
          "H.264 1280x720, the stage on 640x480; mpv 640x480")]

have_mpv = shutil.which("mpv") is not None
print(f"Start to the first picture on the screen, ms (min median max of {pairs} pairs; the player on CPU {cpu}, "
      f"the X server on CPU {x_cpu}, the reader on CPU {reader_cpu}):")
print(f"  {'case':52} {'saver':>20} {'mpv':>20} {'saver/mpv':>18}")
for path, placement, screen, box, label in cases:
    ts, tm = [], []
    for i in range(pairs):
        sides = [lambda: ts.append(saver(path, placement, screen))]
        if have_mpv:
            sides.append(lambda: tm.append(mpv(path, box, screen)))
        for s in (sides if i % 2 == 0 else sides[::-1]):
            s()
    line = f"  {label:52} {spread(ts, '{:6.0f}'):>20}"
    if have_mpv:
        line += f" {spread(tm, '{:6.0f}'):>20} {spread([a / b for a, b in zip(ts, tm)], '{:5.2f}'):>18}"
    print(line, flush=True)
PY
