#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Playback under contention, as a viewer sees it: movies whose frames carry
# their number (bench/counter_movie.py), played while busy loops share the
# one CPU the player is pinned to, the number read off the screen every 2 ms
# (BUILD/bench/frame_reader). Two cases:
#   a 1920x1080 60 fps H.264 movie on a 640x480 screen with three busy loops:
#     the saver over the whole stage (double size), mpv --geometry=640x480+0+0;
#   a 3840x2160 60 fps H.264 movie on a 1920x1080 screen with one busy loop:
#     the saver centred at its own size, which for a movie larger than the
#     screen is scaled down to fit it (half size here), mpv --fs.
# The saver and mpv (--vo=x11 --no-audio --loop-file=inf) take turns, PAIRS
# times each, the order alternating, on one Xvfb server per case; the X
# server and the reader run on CPUs of their own. Reported per run, over the
# movie's first showing: frames missed and the longest time one frame stayed
# on the screen, in frame periods; then, 3 s after the first showing should
# have ended, a key press (a for the saver, q for mpv) and the time to the
# process's exit. Min/median/max of each per player and case. Then one run
# of the movie engine alone (BUILD/bench/playback_bench) per case under the
# same load, for its own counts: decoded, skipped, dropped.
#   bench/playback_bench.sh BUILD [PAIRS]
# BENCH_PAIRS (default 7) if PAIRS is not given; BENCH_CPU picks the
# contended CPU (default: the last), the X server and the reader take the
# two below it; BENCH_CONTENTION_SECONDS the movies' length (default 20).
# The movies are made once into BUILD/bench-contention.
set -euo pipefail
BUILD=$(realpath "${1:?usage: $0 BUILD [PAIRS]}")
PAIRS=${2:-${BENCH_PAIRS:-7}}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
BENCH_DIR=$(dirname "$0") python3 - "$BUILD" "$PAIRS" "$WORK" <<'PY'
import os, shutil, subprocess, sys, time
sys.path.insert(0, os.environ["BENCH_DIR"])
from counter_movie import counter_movie, reader_args
from figures import cpus, spread
from one_movie import one_movie_windows
from xvfb import Xvfb

build, pairs, work = sys.argv[1], int(sys.argv[2]), sys.argv[3]
if len(os.sched_getaffinity(0)) < 3:
    sys.exit("the contention benchmark needs three CPUs")
cpu, x_cpu, reader_cpu = cpus()
seconds = int(os.environ.get("BENCH_CONTENTION_SECONDS", "20"))
rate = 60
frames = rate * seconds
key_limit = 60
have_mpv = shutil.which("mpv") is not None
if not have_mpv:
    print("mpv is not installed: the saver alone")

# label, movie size, screen, busy loops, the saver's placement and scale on
# the screen, mpv's placement arguments and scale
cases = [("1920x1080 60 fps into the 640x480 stage, 3 busy loops", (1920, 1080), (640, 480), 3, 2, 1 / 3,
          ["--geometry=640x480+0+0"], 1 / 3),
         ("3840x2160 60 fps on a 1920x1080 screen, 1 busy loop", (3840, 2160), (1920, 1080), 1, 0, 1 / 2,
          ["--fs"], 1 / 2)]


def first_showing(out):
    """(missed, longest hold in frame periods) from the reader's lines."""
    seen, previous, last_new, longest = set(), -1, None, 0
    for line in out.split("\n"):
        if not line:
            continue
        t, v = map(int, line.split())
        if v < 0:
            continue
        if v < previous:  # the movie began again
            break
        previous = v
        if v not in seen:
            if last_new is not None:
                longest = max(longest, t - last_new)
            seen.add(v)
            last_new = t
    return frames - len(seen), longest / (1000 / rate)


def watch(env, reader, argv, key, extra_env=None):
    """Plays with the reader on; returns (missed, longest hold, key to exit in ms)."""
    r = subprocess.Popen(["taskset", "-c", str(reader_cpu), f"{build}/bench/frame_reader"] + reader + ["2"],
                         env=env, stdout=subprocess.PIPE, text=True)
    p = subprocess.Popen(["taskset", "-c", str(cpu)] + argv, env=dict(env, **(extra_env or {})),
                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(seconds + 3)
    if p.poll() is not None:
        sys.exit(f"{argv[0]} ended before the key ({p.returncode})")
    t0 = time.monotonic()
    subprocess.run(["xdotool", "key", key], env=env, check=True)
    try:
        p.wait(timeout=key_limit)
        gone = (time.monotonic() - t0) * 1000
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()
        gone = float("inf")
    r.terminate()
    return first_showing(r.communicate()[0]) + (gone,)


for label, (mw, mh), (sw, sh), loops, placement, saver_scale, mpv_args, mpv_scale in cases:
    movie = counter_movie(f"{build}/bench-contention", mw, mh, rate, seconds)
    win = one_movie_windows(f"{work}/{mw}", movie, placement)
    print(f"{label}: {frames} frames; the player on CPU {cpu}, the X server on CPU {x_cpu}, "
          f"the reader on CPU {reader_cpu}; {pairs} pairs", flush=True)
    xvfb = Xvfb(f"{sw}x{sh}x24", x_cpu)
    env = xvfb.env()
    busy = [subprocess.Popen(["taskset", "-c", str(cpu), "sh", "-c", "while :; do :; done"]) for _ in range(loops)]
    players = [("saver", lambda: watch(env, reader_args(mw, sw, sh, saver_scale), [f"{build}/qmsmov", "/s"], "a",
                                       {"QMS_WINDIR": win}))]
    if have_mpv:
        players.append(("mpv", lambda: watch(env, reader_args(mw, sw, sh, mpv_scale),
                                             ["mpv", "--no-config", "--really-quiet", "--vo=x11", "--no-audio",
                                              "--loop-file=inf"] + mpv_args + [movie], "q")))
    try:
        results = {name: [] for name, _ in players}
        for i in range(pairs):
            for name, play in (players if i % 2 == 0 else players[::-1]):
                missed, hold, gone = play()
                results[name].append((missed, hold, gone))
                print(f"  {name} {i + 1}: missed {missed} of {frames}, longest hold {hold:.1f} frame periods, "
                      f"key to exit {gone:.0f} ms", flush=True)
        print(f"  {'(min median max)':16} {'frames missed':>20} {'longest hold, periods':>24} {'key to exit, ms':>22}")
        for name, runs in results.items():
            m, h, g = zip(*runs)
            print(f"  {name:16} {spread(m, '{:6g}'):>20} {spread(h, '{:7.1f}'):>24} {spread(g, '{:6.0f}'):>22}")
        out = subprocess.run(["taskset", "-c", str(cpu), f"{build}/bench/playback_bench", movie],
                             capture_output=True, text=True, check=True).stdout.split()
        counts = dict(zip(out[::2], out[1::2]))
        print(f"  the engine alone: shown {counts['shown']} of {frames}, longest hold "
              f"{int(counts['longest_hold_ms'])} ms, decoded {counts['decoded']}, skipped {counts['skipped']}, "
              f"dropped {counts['dropped']}", flush=True)
    finally:
        for b in busy:
            b.kill()
        xvfb.close()
PY
