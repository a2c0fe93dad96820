#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The saver on a real X display against mpv doing the same, CPU and memory.
# Each side runs on its own Xvfb server, started here with the screen the
# case needs; the saver, mpv and the X server are pinned to the same CPU.
# For each case, interleaved pairs (the order alternates); CPU time (user +
# system) of the process plus what the X server spent meanwhile, printed as
# the medians and the min/median/max of the pair ratios saver/mpv:
#   every movie full screen on a 640x480 screen (the movie double size over
#   the stage) against mpv --vo=x11 --no-audio --geometry=640x480+0+0 M;
#   H.264 1280x720 the same on a 1920x1080 screen (the stage centred);
#   H.264 1920x1080 at its own size and H.264 3840x2160 at its own size cut
#   to the screen, on a 1920x1080 screen, against mpv --fs (full screen).
# Memory, sampled every 100 ms from /proc/PID/smaps_rollup during the same
# runs: the peaks of the resident set, Pss (shared pages split among their
# users) and the private part (Private_Clean + Private_Dirty, what the
# process alone costs), medians over the runs, for H.264 1280x720 on
# 1920x1080 and H.264 3840x2160 on 1920x1080.
#   bench/window_bench.sh path/to/qmsmov [MOVIE...]
# The movies are those of bench/codec_bench.sh (BUILD/bench-movies and
# BUILD/bench-movies-large, which it makes). Without mpv only the saver's
# memory is given; bench/run.sh installs mpv.
# BENCH_PAIRS changes the number of pairs (default 7), BENCH_CPU the CPU;
# BENCH_WINDOW_SECONDS plays only the first that many seconds of each movie.
set -euo pipefail
QMSMOV=$(realpath "${1:?usage: $0 path/to/qmsmov [MOVIE...]}")
shift
MOVIES="$(dirname "$QMSMOV")/bench-movies"
LARGE="$(dirname "$QMSMOV")/bench-movies-large"
[ -f "$MOVIES/done" ] && [ -f "$LARGE/h264-3840x2160.mov" ] ||
  { echo "no benchmark movies in $MOVIES: run bench/codec_bench.sh first" >&2; exit 1; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
BENCH_DIR=$(dirname "$0") python3 - "$QMSMOV" "$MOVIES" "$LARGE" "$WORK" "$@" <<'PY'
import os, shutil, statistics, subprocess, sys, threading, time
sys.path.insert(0, os.environ["BENCH_DIR"])
from one_movie import one_movie_windows
from xvfb import Xvfb

qmsmov, movies, large, work = sys.argv[1:5]
chosen = sys.argv[5:] or ["h264-1280x720.mov", "cinepak-640x480.mov", "rpza-640x480.mov",
                          "qtrle-640x480.mov", "smc-640x480.mov", "mjpa-640x480.mov"]
pairs = int(os.environ.get("BENCH_PAIRS", "7"))
cpu = os.environ.get("BENCH_CPU", str(max(os.sched_getaffinity(0))))
limit = float(os.environ.get("BENCH_WINDOW_SECONDS", "0")) or None
pin = ["taskset", "-c", cpu]
have_mpv = shutil.which("mpv") is not None

def probe(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                          "stream=codec_name,width,height:format=duration", "-of", "default=nw=1", path],
                         capture_output=True, text=True, check=True).stdout
    return dict(l.split("=", 1) for l in out.split())

def rollup(pid):
    """Rss, Pss and the private part of the process, in kB, or None once it is gone."""
    try:
        v = dict((l.split()[0].rstrip(":"), int(l.split()[1])) for l in open(f"/proc/{pid}/smaps_rollup")
                 if l.split()[0].endswith(":") and len(l.split()) >= 2 and l.split()[1].isdigit())
    except (OSError, ValueError):
        return None
    return {"rss": v.get("Rss", 0), "pss": v.get("Pss", 0),
            "private": v.get("Private_Clean", 0) + v.get("Private_Dirty", 0)}

def sample(pid, peaks, done):
    while not done.is_set():
        r = rollup(pid)
        if r:
            for k, kb in r.items():
                peaks[k] = max(peaks.get(k, 0), kb)
        done.wait(0.1)

def run(x, argv, env, seconds=None):
    """CPU seconds of the process and of the X server while it ran, and its
    memory peaks; with `seconds` the saver, ended by a key that long after it
    first drew the movie."""
    env = x.env(env)
    trace = env.get("QMS_TRACE_FILE")
    if trace and os.path.exists(trace):
        os.remove(trace)
    xs = x.cpu()
    p = subprocess.Popen(pin + argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
    peaks, done = {}, threading.Event()
    sampler = threading.Thread(target=sample, args=(p.pid, peaks, done))
    sampler.start()
    try:
        if seconds is not None:
            t0 = time.monotonic()
            while "draws movie" not in (open(trace).read() if os.path.exists(trace) else ""):
                if time.monotonic() - t0 > 20 or p.poll() is not None:
                    sys.exit("the saver did not draw the movie")
                time.sleep(0.01)
            time.sleep(seconds)
            subprocess.run(["xdotool", "key", "a"], env=env, check=True)
        _, status, usage = os.wait4(p.pid, 0)
    finally:
        done.set()
        sampler.join()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{' '.join(argv)} failed ({os.waitstatus_to_exitcode(status)})")
    own = usage.ru_utime + usage.ru_stime
    return own + x.cpu() - xs, peaks

def saver(x, path, placement, secs):
    win = one_movie_windows(f"{work}/{os.path.basename(path)}-{placement}", path, placement)
    env = dict(os.environ, QMS_WINDIR=win, QMS_TRACE="movie", QMS_TRACE_FILE=f"{win}/trace")
    return run(x, [qmsmov, "/s"], env, seconds=secs + 0.3)

def mpv(x, path, box, secs):
    return run(x, ["mpv", "--no-config", "--really-quiet", "--vo=x11", "--no-audio"] + box +
               ([f"--length={secs}"] if limit else []) + [path], dict(os.environ))

# movie, screen, the saver's placement, mpv's box, memory figures wanted
cases = [(os.path.join(movies, m), "640x480x24", 2, ["--geometry=640x480+0+0"], False) for m in chosen]
if "h264-1280x720.mov" in chosen:
    cases.append((os.path.join(movies, "h264-1280x720.mov"), "1920x1080x24", 2, ["--geometry=640x480+0+0"], True))
cases += [(os.path.join(large, "h264-1920x1080.mov"), "1920x1080x24", 0, ["--fs"], False),
          (os.path.join(large, "h264-3840x2160.mov"), "1920x1080x24", 0, ["--fs"], True)]

if have_mpv:
    print(f"On X, CPU seconds of each process plus the X server's (medians) and saver/mpv ratios "
          f"(min median max of {pairs} pairs on CPU {cpu}"
          f"{f', the first {limit:g} s of each movie' if limit else ''}):")
    print(f"  {'movie on screen (saver; mpv)':52} {'saver':>7} {'mpv':>7}   {'min':>5} {'med':>5} {'max':>5}")
else:
    print("mpv is not installed: the comparison on X is skipped, the saver's memory alone is given")
memory = []
for path, screen, placement, box, wanted in cases:
    if not have_mpv and not wanted:
        continue
    info = probe(path)
    secs = min(float(info["duration"]), limit) if limit else float(info["duration"])
    xa, xb = Xvfb(screen, cpu), Xvfb(screen, cpu)
    ta, tb, ma, mb = [], [], [], []
    for i in range(pairs if have_mpv else 1):
        sides = [lambda: saver(xa, path, placement, secs)] + ([lambda: mpv(xb, path, box, secs)] if have_mpv else [])
        got = [None] * len(sides)
        for j in (range(len(sides)) if i % 2 == 0 else reversed(range(len(sides)))):
            got[j] = sides[j]()
        ta.append(got[0][0]); ma.append(got[0][1])
        if have_mpv:
            tb.append(got[1][0]); mb.append(got[1][1])
    xa.close(); xb.close()
    where = {0: "own size", 2: "stage"}[placement]
    label = (f"{info['codec_name']} {info['width']}x{info['height']} on {screen.rsplit('x', 1)[0]} "
             f"({where}; {box[0].lstrip('-').split('=')[0]})")
    if have_mpv:
        r = sorted(a / max(b, 1e-4) for a, b in zip(ta, tb))
        print(f"  {label:52} {statistics.median(ta):7.3f} {statistics.median(tb):7.3f}   "
              f"{r[0]:5.2f} {statistics.median(r):5.2f} {r[-1]:5.2f}", flush=True)
    if wanted:
        memory.append((label, ma, mb))

print("Memory while playing, MB: the peaks of the resident set, Pss and the private part "
      "(medians over the runs), and the medians of the saver/mpv ratios:")
print(f"  {'movie on screen (saver; mpv)':52} {'':6} {'rss':>6} {'pss':>6} {'private':>7}")
for label, ma, mb in memory:
    for who, m in [("saver", ma)] + ([("mpv", mb)] if mb else []):
        med = {k: statistics.median(r[k] for r in m) / 1024 for k in ("rss", "pss", "private")}
        print(f"  {label if who == 'saver' else '':52} {who:6} {med['rss']:6.1f} {med['pss']:6.1f} "
              f"{med['private']:7.1f}")
    if mb:
        rat = {k: statistics.median(a[k] / max(b[k], 1) for a, b in zip(ma, mb)) for k in ("rss", "pss", "private")}
        print(f"  {'':52} {'ratio':6} {rat['rss']:6.2f} {rat['pss']:6.2f} {rat['private']:7.2f}", flush=True)
PY
