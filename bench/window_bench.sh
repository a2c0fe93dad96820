#!/usr/bin/env bash
# The saver on a real X display against mpv in the same box, and its peak
# memory on a large screen. Each side runs on its own Xvfb server, started
# here with the screen the case needs; the saver, mpv and the X server are
# pinned to the same CPU.
# 1. For each movie, 5 interleaved pairs (the order alternates): the saver
#    full screen (the movie double size into the 640x480 stage) against
#      mpv --vo=x11 --no-audio --geometry=640x480+0+0 M
#    on a 640x480 screen, and H.264 1280x720 once more on a 1920x1080 screen;
#    CPU time (user + system) of the process plus what the X server spent
#    meanwhile; printed as min/median/max of the pair ratios saver/mpv.
# 2. Peak memory (maximum resident set, /usr/bin/time -v) playing H.264
#    1280x720 double size full screen on a 1920x1080 screen, mpv's beside it.
#   bench/window_bench.sh path/to/qmsmov [MOVIE...]
# The movies are those of bench/codec_bench.sh (BUILD/bench-movies, which it
# makes). Without mpv the comparison is skipped; bench/run.sh installs it.
# BENCH_PAIRS changes the number of pairs, BENCH_CPU the CPU.
set -euo pipefail
QMSMOV=$(realpath "${1:?usage: $0 path/to/qmsmov [MOVIE...]}")
shift
MOVIES="$(dirname "$QMSMOV")/bench-movies"
[ -f "$MOVIES/done" ] || { echo "no benchmark movies in $MOVIES: run bench/codec_bench.sh first" >&2; exit 1; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
BENCH_DIR=$(dirname "$0") python3 - "$QMSMOV" "$MOVIES" "$WORK" "$@" <<'PY'
import os, re, shutil, statistics, subprocess, sys, time
sys.path.insert(0, os.environ["BENCH_DIR"])
from one_movie import one_movie_windows
from xvfb import Xvfb

qmsmov, movies, work = sys.argv[1:4]
chosen = sys.argv[4:] or ["h264-1280x720.mov", "cinepak-640x480.mov", "rpza-640x480.mov",
                          "qtrle-640x480.mov", "smc-640x480.mov", "mjpa-640x480.mov"]
pairs = int(os.environ.get("BENCH_PAIRS", "5"))
cpu = os.environ.get("BENCH_CPU", str(max(os.sched_getaffinity(0))))
pin = ["taskset", "-c", cpu]

def probe(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                          "stream=codec_name,width,height:format=duration", "-of", "default=nw=1", path],
                         capture_output=True, text=True, check=True).stdout
    return dict(l.split("=", 1) for l in out.split())

def windows(name, movie):
    # A disc with this one movie, played double size (the whole stage).
    return one_movie_windows(f"{work}/{name}", movie, 2)

def run(x, argv, env, seconds=None, timed=False):
    """CPU seconds of the process and of the X server while it ran; with
    `seconds` the saver, ended by a key that long after it first drew the movie."""
    env = dict(env, DISPLAY=x.display, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy")
    trace = env.get("QMS_TRACE_FILE")
    if trace and os.path.exists(trace):
        os.remove(trace)
    if timed:
        argv = ["/usr/bin/time", "-f", "%M", "-o", f"{work}/rss"] + argv
    xs = x.cpu()
    p = subprocess.Popen(pin + argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
    if seconds is not None:
        t0 = time.monotonic()
        while "draws movie" not in (open(trace).read() if os.path.exists(trace) else ""):
            if time.monotonic() - t0 > 20 or p.poll() is not None:
                sys.exit("the saver did not draw the movie")
            time.sleep(0.01)
        time.sleep(seconds)
        subprocess.run(["xdotool", "key", "a"], env=env, check=True)
    _, status, usage = os.wait4(p.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{' '.join(argv)} failed ({os.waitstatus_to_exitcode(status)})")
    own = usage.ru_utime + usage.ru_stime
    rss = int(open(f"{work}/rss").read().split()[-1]) if timed else 0
    return own + x.cpu() - xs, rss

def saver(x, name, path, secs, timed=False):
    win = windows(name, path)
    env = dict(os.environ, QMS_WINDIR=win, QMS_TRACE="movie", QMS_TRACE_FILE=f"{win}/trace")
    return run(x, [qmsmov, "/s"], env, seconds=secs + 0.3, timed=timed)

def mpv(x, path, timed=False):
    return run(x, ["mpv", "--no-config", "--really-quiet", "--vo=x11", "--no-audio", "--geometry=640x480+0+0",
                   path], dict(os.environ), timed=timed)

if shutil.which("mpv"):
    print(f"On X, CPU seconds of each process plus the X server's (medians) and saver/mpv ratios "
          f"(min median max of {pairs} pairs on CPU {cpu}):")
    print(f"  {'movie':34} {'saver':>7} {'mpv':>7}   {'min':>5} {'med':>5} {'max':>5}")
    cases = [(m, "640x480x24") for m in chosen]
    if "h264-1280x720.mov" in chosen:
        cases.append(("h264-1280x720.mov", "1920x1080x24"))
    for m, screen in cases:
        path = os.path.join(movies, m)
        info = probe(path)
        secs = float(info["duration"])
        xa, xb = Xvfb(screen, cpu), Xvfb(screen, cpu)
        ratios, ta, tb = [], [], []
        for i in range(pairs):
            if i % 2:
                b = mpv(xb, path)[0]; a = saver(xa, m, path, secs)[0]
            else:
                a = saver(xa, m, path, secs)[0]; b = mpv(xb, path)[0]
            ta.append(a); tb.append(b); ratios.append(a / max(b, 1e-4))
        xa.close(); xb.close()
        r = sorted(ratios)
        label = f"{info['codec_name']} {info['width']}x{info['height']} on {screen.rsplit('x', 1)[0]}"
        print(f"  {label:34} {statistics.median(ta):7.3f} {statistics.median(tb):7.3f}   "
              f"{r[0]:5.2f} {statistics.median(r):5.2f} {r[-1]:5.2f}", flush=True)
else:
    print("mpv is not installed: the comparison on X is skipped")

m = "h264-1280x720.mov"
path = os.path.join(movies, m)
x = Xvfb("1920x1080x24", cpu)
peak = saver(x, "mem", path, 4, timed=True)[1]
line = f"Peak memory on a 1920x1080 screen playing H.264 1280x720 double size: saver {peak / 1024:.1f} MB"
if shutil.which("mpv"):
    line += f", mpv in the 640x480 box {mpv(x, path, timed=True)[1] / 1024:.1f} MB"
x.close()
print(line + " (the goal: under 48 MB)")
PY
