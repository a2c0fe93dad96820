#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A key press to the process's exit on X, the saver against mpv: the saver
# plays a demo-disc movie with a sound track, or the same movie without it,
# with SDL's dummy sound device or with no driver named (SDL tries every
# real one; none opens on a machine without a sound card); mpv plays the
# same movie in a 640x480 window (--vo=x11 --ao=null, or its own choice of
# sound output where the saver names no driver). Each run waits until the
# picture is on the screen (BUILD/bench/first_picture), 0.5 s more, sends
# `xdotool key` (a for the saver, q for mpv) and times until the process is
# gone (waitpid). Interleaved pairs, the order alternating, each side on an
# Xvfb server of its own; the player on one CPU, the X server and the reader
# on two others. Printed per case: min/median/max in ms of each side, the
# saver's own share (median, from its trace's key-to-exit ticks) and the
# min/median/max of the pair ratios saver/mpv.
#   bench/exit_bench.sh path/to/qmsmov
# BENCH_PAIRS (default 7), BENCH_CPU the player's CPU (default: the last).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_start "${1:-}"
"$BUILD/mkdemodisc" "$WORK/demo" >/dev/null
BENCH_DIR=$(dirname "$0") python3 - "$QMSMOV" "$BUILD" "$WORK" <<'PY'
import os, re, shutil, statistics, subprocess, sys, time
sys.path.insert(0, os.environ["BENCH_DIR"])
from figures import bench_pairs, cpus, spread
from one_movie import one_movie_windows
from xvfb import Xvfb

qmsmov, build, work = sys.argv[1:4]
pairs = bench_pairs()
cpu, x_cpu, reader_cpu = cpus()
movie = f"{work}/demo/MOVIE/002.MOV"  # 4 s, Apple Video with IMA4 sound
silent = f"{work}/silent.mov"
subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", movie, "-map", "0:v", "-c", "copy", silent], check=True)
screen = "640x480x24"

def key_to_exit(x, argv, env, key):
    e = x.env(env)
    r = subprocess.Popen(["taskset", "-c", str(reader_cpu), f"{build}/bench/first_picture", "304", "224", "32", "32",
                          "20"], env=e, stdout=subprocess.PIPE, text=True)
    if r.stdout.readline().strip() != "ready":
        sys.exit("first_picture did not start")
    p = subprocess.Popen(["taskset", "-c", str(cpu)] + argv, env=e, stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    seen = r.stdout.readline().strip()
    r.wait()
    if not seen or p.poll() is not None:
        p.kill()
        sys.exit(f"{argv[0]} showed no picture")
    time.sleep(0.5)
    t1 = time.monotonic()
    subprocess.run(["xdotool", "key", key], env=e, check=True)
    p.wait()
    return (time.monotonic() - t1) * 1000

def saver(x, win, driver):
    trace = f"{win}/trace"
    env = dict(os.environ, QMS_WINDIR=win, QMS_TRACE="host,input", QMS_TRACE_FILE=trace)
    if os.path.exists(trace):
        os.remove(trace)
    env = x.env(env)
    env.pop("SDL_AUDIODRIVER", None)
    if driver:
        env["SDL_AUDIODRIVER"] = driver
    gone = key_to_exit(x, [qmsmov, "/s"], env, "a")
    # The saver's own part: from the key's arrival to its last trace line.
    text = open(trace).read()
    key = re.search(r"^(\d+) input: keydown", text, re.M)
    end = re.search(r"^(\d+) host: exit", text, re.M)
    return gone, int(end.group(1)) - int(key.group(1)) if key and end else float("nan")

def mpv(x, path, driver):
    ao = ["--ao=null"] if driver == "dummy" or path == silent else []
    return key_to_exit(x, ["mpv", "--no-config", "--really-quiet", "--vo=x11", "--geometry=640x480+0+0"] + ao +
                       [path], dict(os.environ), "q")

have_mpv = shutil.which("mpv") is not None
print(f"Key press to exit on X, ms (min median max of {pairs} pairs; the player on CPU {cpu}), the saver's own "
      f"share (median, its trace), and the saver/mpv ratios:")
print(f"  {'case':40} {'saver':>20} {'own':>5} {'mpv':>20} {'saver/mpv':>17}")
cases = [("sound track, SDL_AUDIODRIVER=dummy", movie, "dummy"),
         ("sound track, no driver named", movie, None),
         ("no sound track, SDL_AUDIODRIVER=dummy", silent, "dummy"),
         ("no sound track, no driver named", silent, None)]
for n, (label, path, driver) in enumerate(cases):
    win = one_movie_windows(f"{work}/case{n}", path)
    xa, xb = Xvfb(screen, x_cpu), Xvfb(screen, x_cpu)
    ts, owns, tm = [], [], []
    for i in range(pairs):
        sides = [lambda: ts.append(saver(xa, win, driver))]
        if have_mpv:
            sides.append(lambda: tm.append(mpv(xb, path, driver)))
        for s in (sides if i % 2 == 0 else sides[::-1]):
            s()
    xa.close(); xb.close()
    gone, owns = zip(*ts)
    line = f"  {label:40} {spread(gone):>20} {statistics.median(owns):5.0f}"
    if have_mpv:
        line += f" {spread(tm):>20} {spread([a / b for a, b in zip(gone, tm)], '{:5.2f}'):>17}"
    print(line, flush=True)
PY
