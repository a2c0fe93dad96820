#!/usr/bin/env bash
# A key press to the process's exit, on a real X display (run by bench/run.sh
# under tests/xvfb-run.sh): the saver plays a demo-disc movie with a sound
# track, or the same movie without it, with SDL's dummy sound device or with
# no driver named (SDL tries every real one; none opens on a machine without
# a sound card). Each run starts the saver, waits until it draws the movie,
# sends `xdotool key a` and times until the process is gone (waitpid).
# Printed per case: min/median/max of the runs in ms, the saver's own share
# (its trace's key-to-exit ticks), and the ratio to one xdotool round trip.
#   bench/exit_bench.sh path/to/qmsmov
# BENCH_EXIT_RUNS changes the number of runs (default 15).
set -euo pipefail
QMSMOV=$(realpath "${1:?usage: $0 path/to/qmsmov}")
MKDISC="$(dirname "$QMSMOV")/mkdemodisc"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
"$MKDISC" "$WORK/demo" >/dev/null
BENCH_DIR=$(dirname "$0") python3 - "$QMSMOV" "$WORK" <<'PY'
import os, re, shutil, statistics, subprocess, sys, time
sys.path.insert(0, os.environ["BENCH_DIR"])
from one_movie import one_movie_windows

qmsmov, work = sys.argv[1:3]
runs = int(os.environ.get("BENCH_EXIT_RUNS", "15"))
movie = f"{work}/demo/MOVIE/002.MOV"  # 4 s, Apple Video with IMA4 sound
silent = f"{work}/silent.mov"
subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", movie, "-map", "0:v", "-c", "copy", silent], check=True)

def windows(name, path):
    return one_movie_windows(f"{work}/{name}", path)

def one(win, driver):
    trace = f"{win}/trace"
    env = dict(os.environ, QMS_WINDIR=win, QMS_TRACE="host,input,movie", QMS_TRACE_FILE=trace)
    env.pop("SDL_AUDIODRIVER", None)
    if driver:
        env["SDL_AUDIODRIVER"] = driver
    if os.path.exists(trace):
        os.remove(trace)
    p = subprocess.Popen([qmsmov, "/s"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    t0 = time.monotonic()
    while "draws movie" not in (open(trace).read() if os.path.exists(trace) else ""):
        if time.monotonic() - t0 > 10 or p.poll() is not None:
            sys.exit("the saver did not draw the movie")
        time.sleep(0.005)
    time.sleep(0.5)
    t1 = time.monotonic()
    subprocess.run(["xdotool", "key", "a"], check=True)
    p.wait()
    gone = (time.monotonic() - t1) * 1000
    # The saver's own part: from the key's arrival to its last trace line.
    text = open(trace).read()
    key = re.search(r"^(\d+) input: keydown", text, re.M)
    end = re.search(r"^(\d+) host: exit", text, re.M)
    own = int(end.group(1)) - int(key.group(1)) if key and end else float("nan")
    return gone, own

t = time.monotonic()
for _ in range(5):
    subprocess.run(["xdotool", "getdisplaygeometry"], stdout=subprocess.DEVNULL, check=True)
trip = (time.monotonic() - t) * 1000 / 5

print(f"Key press to exit on X, ms over {runs} runs (min median max), the saver's own share "
      f"(median, its trace), and the median over one xdotool round trip ({trip:.1f} ms):")
print(f"  {'case':40} {'min':>6} {'med':>6} {'max':>6} {'own':>5} {'ratio':>6}")
cases = [("sound track, SDL_AUDIODRIVER=dummy", movie, "dummy"),
         ("sound track, no driver named", movie, None),
         ("no sound track, SDL_AUDIODRIVER=dummy", silent, "dummy"),
         ("no sound track, no driver named", silent, None)]
for i, (label, path, driver) in enumerate(cases):
    win = windows(f"case{i}", path)
    times, owns = zip(*(one(win, driver) for _ in range(runs)))
    s = sorted(times)
    print(f"  {label:40} {s[0]:6.1f} {statistics.median(s):6.1f} {s[-1]:6.1f} "
          f"{statistics.median(owns):5.0f} {statistics.median(s) / trip:6.1f}", flush=True)
PY
