#!/usr/bin/env bash
# The movie saver's costs, each beside a baseline in the same run (run by
# bench/run.sh under Xvfb; the decoding and drawing cost against ffmpeg is
# bench/codec_bench.sh):
# 2. the saver on the X display against `ffplay -fs` on the same movie;
# 3. the CPU share of the no-disc notice against `sleep`;
# 4. peak memory while playing;
# 5. start to the first movie frame (a key press to the process's exit is
#    bench/exit_bench.sh).
set -euo pipefail
QMSMOV=$1
MKDISC="$(dirname "$QMSMOV")/mkdemodisc"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
"$MKDISC" "$WORK/disc" >/dev/null
BENCH_DIR=$(dirname "$0") python3 - "$QMSMOV" "$WORK" <<'PY'
import os, re, resource, shutil, subprocess, sys, time
sys.path.insert(0, os.environ["BENCH_DIR"])
from one_movie import one_movie_windows

qmsmov, work = sys.argv[1], sys.argv[2]
disc = f"{work}/disc"

def child_cpu():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime

def run_cpu(argv, env=None, seconds=None):
    before = child_cpu()
    p = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if seconds is not None:
        time.sleep(seconds)
        p.terminate()
    p.wait()
    return child_cpu() - before

def windows(name, movie, loc):
    return one_movie_windows(f"{work}/{name}", f"{disc}/MOVIE/{movie}", loc)

def codec_of(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                          "stream=codec_name,width,height:format=duration", "-of", "default=nw=1", path],
                         capture_output=True, text=True).stdout
    return dict(l.split("=", 1) for l in out.split())

movies = sorted(os.listdir(f"{disc}/MOVIE"))

display = "DISPLAY" in os.environ
if display and shutil.which("ffplay"):
    m = movies[1]
    info = codec_of(f"{disc}/MOVIE/{m}")
    secs = float(info["duration"])
    win = windows("x11", m, 2)
    saver = run_cpu([qmsmov, "/s"], dict(os.environ, QMS_WINDIR=win), seconds=secs)
    ffplay = run_cpu(["ffplay", "-v", "error", "-fs", "-an", "-autoexit", f"{disc}/MOVIE/{m}"], seconds=secs)
    print(f"2. on the X display for {secs:.1f} s ({info['codec_name']}): saver {saver:.3f} s CPU, "
          f"ffplay -fs {ffplay:.3f} s; ratio {saver / max(ffplay, 1e-3):.2f}")

    empty = f"{work}/nodisc"
    os.makedirs(empty, exist_ok=True)
    env = dict(os.environ, QMS_WINDIR=empty)
    notice = run_cpu([qmsmov, "/s"], env, seconds=11) - run_cpu([qmsmov, "/s"], env, seconds=1)
    sleeper = run_cpu(["sleep", "11"]) - run_cpu(["sleep", "1"])
    print(f"3. no-disc notice: {100 * max(notice, 0) / 10:.3f}% of a core, sleep {100 * max(sleeper, 0) / 10:.3f}%")

    trace = f"{work}/start.trace"
    env = dict(os.environ, QMS_WINDIR=windows("start", m, 0), QMS_TRACE="host,movie", QMS_TRACE_FILE=trace)
    t0 = time.monotonic()
    p = subprocess.Popen([qmsmov, "/s"], env=env, stderr=subprocess.DEVNULL)
    while "draws movie" not in (open(trace).read() if os.path.exists(trace) else ""):
        time.sleep(0.001)
        if time.monotonic() - t0 > 10:
            break
    first = (time.monotonic() - t0) * 1000
    subprocess.run(["xdotool", "key", "a"], check=True)
    p.wait()
    t2 = time.monotonic()
    subprocess.run(["xdotool", "getdisplaygeometry"], stdout=subprocess.DEVNULL, check=True)
    trip = (time.monotonic() - t2) * 1000
    print(f"5. start to first movie frame {first:.0f} ms (one xdotool round trip {trip:.0f} ms; "
          f"ratio {first / trip:.1f})")

m = movies[1]
win = windows("mem", m, 2)
script = f"{work}/mem.script"
open(script, "w").write("wait 4000\nkey A\n")
out = subprocess.run(["/usr/bin/time", "-f", "%M", qmsmov, "/s"], capture_output=True, text=True,
                     env=dict(os.environ, QMS_HOST="headless", QMS_WINDIR=win, QMS_SCRIPT=script))
peak = int(out.stderr.strip().split()[-1])
out = subprocess.run(["/usr/bin/time", "-f", "%M", "ffmpeg", "-v", "error", "-i", f"{disc}/MOVIE/{m}", "-vf",
                      "scale=640:480", "-f", "null", "-"], capture_output=True, text=True)
ffpeak = int(out.stderr.strip().split()[-1])
print(f"4. peak memory playing: saver {peak / 1024:.1f} MB, ffmpeg {ffpeak / 1024:.1f} MB; ratio {peak / ffpeak:.2f}")
PY
