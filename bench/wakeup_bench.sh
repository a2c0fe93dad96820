#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Wake-ups a second: the voluntary context switches (from
# /proc/PID/task/TID/status: the thread slept and was woken) of the main
# thread, and of all threads together, over a 4 s interval that begins 1.5 s
# after the start, on a 640x480 Xvfb screen. Beside them the main thread's
# preemptions (nonvoluntary switches): with the program and the X server on
# one CPU, each thread it hands work to (the server, the decoder) may take
# the CPU from it; that is no wake-up, the thread was running. The cases:
#   playing H.264 1280x720 at 25 frames a second over the stage, beside mpv
#   (--vo=x11 --no-audio --geometry=640x480+0+0) playing the same;
#   the no-disc notice (no drives.ini);
#   the configure dialog at rest (/c, nothing touched).
# Runs interleaved (saver and mpv alternating in the playing case), the
# program on one CPU; min/median/max over the runs.
#   bench/wakeup_bench.sh path/to/qmsmov
# BENCH_PAIRS (default 7), BENCH_CPU (default: the last).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_start "${1:-}" bench-movies/h264-1280x720.mov
BENCH_DIR=$(dirname "$0") python3 - "$QMSMOV" "$BUILD" "$WORK" <<'PY'
import os, shutil, subprocess, sys, time
sys.path.insert(0, os.environ["BENCH_DIR"])
from figures import bench_pairs, spread
from one_movie import one_movie_windows
from xvfb import Xvfb

qmsmov, build, work = sys.argv[1:4]
pairs = bench_pairs()
cpu = os.environ.get("BENCH_CPU", str(max(os.sched_getaffinity(0))))
settle, interval = 1.5, 4.0
movie = f"{build}/bench-movies/h264-1280x720.mov"

def switches(pid):
    """(voluntary, nonvoluntary) context switches so far of each thread of the process, by thread id."""
    counts = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            text = open(f"/proc/{pid}/task/{tid}/status").read()
        except OSError:
            continue
        field = {l.split(":")[0]: int(l.split()[1]) for l in text.splitlines() if "ctxt_switches" in l}
        counts[tid] = (field["voluntary_ctxt_switches"], field["nonvoluntary_ctxt_switches"])
    return counts

def rate(x, argv, env):
    """(main thread's wake-ups, its preemptions, all threads' wake-ups) a second over the interval."""
    p = subprocess.Popen(["taskset", "-c", cpu] + argv, env=x.env(env), stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(settle)
        before = switches(p.pid)
        time.sleep(interval)
        after = switches(p.pid)
        if p.poll() is not None:
            sys.exit(f"{argv[0]} ended during the interval ({p.returncode})")
    finally:
        p.terminate()
        p.wait()
    main = str(p.pid)
    total = sum(after[t][0] - before[t][0] for t in after if t in before)
    return ((after[main][0] - before[main][0]) / interval, (after[main][1] - before[main][1]) / interval,
            total / interval)

x = Xvfb("640x480x24", cpu)
playing = one_movie_windows(f"{work}/playing", movie, 2)
os.makedirs(f"{work}/notice", exist_ok=True)
os.makedirs(f"{work}/config", exist_ok=True)
cases = [("playing 25 fps (saver /s)", [qmsmov, "/s"], dict(os.environ, QMS_WINDIR=playing)),
         ("no-disc notice (saver /s)", [qmsmov, "/s"], dict(os.environ, QMS_WINDIR=f"{work}/notice")),
         ("configure dialog at rest (/c)", [qmsmov, "/c"], dict(os.environ, QMS_WINDIR=f"{work}/config"))]
if shutil.which("mpv"):
    cases.insert(1, ("playing 25 fps (mpv)", ["mpv", "--no-config", "--really-quiet", "--vo=x11", "--no-audio",
                                              "--geometry=640x480+0+0", movie], dict(os.environ)))
results = {label: [] for label, _, _ in cases}
for i in range(pairs):
    for label, argv, env in (cases if i % 2 == 0 else cases[::-1]):
        results[label].append(rate(x, argv, env))
x.close()
print(f"Wake-ups a second over {interval:g} s (min median max of {pairs} runs on CPU {cpu}):")
print(f"  {'case':32} {'main thread':>20} {'all threads':>20} {'main preempted':>20}")
for label, runs in results.items():
    main, preempted, total = zip(*runs)
    print(f"  {label:32} {spread(main):>20} {spread(total):>20} {spread(preempted):>20}")
PY
