#!/usr/bin/env bash
# How often the saver's main thread wakes up, on an X server of its own:
# voluntary context switches of the main thread (/proc/PID/task/PID/status)
# a second, over a few seconds after the start has settled, for a movie
# playing (25 frames a second, with sound), the no-disc notice and the
# configure dialog at rest. The goals: the movie's frame rate plus 5, the
# notice's 10 plus 2, the dialog's 1.
#   bench/wakeups.sh QMSMOV [QMSMOV...]   (several: each measured, side by side)
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 QMSMOV [QMSMOV...]" >&2; exit 2; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
ffmpeg -v error -nostdin -y -f lavfi -i "testsrc2=size=640x480:rate=25:duration=30" \
  -f lavfi -i "sine=frequency=440:sample_rate=22050:duration=30" -c:v mjpeg -q:v 5 -c:a adpcm_ima_qt \
  -movie_timescale 600 -video_track_timescale 600 -f mov "$WORK/movie.mov"
BENCH_DIR=$(dirname "$0") python3 - "$WORK" "$@" <<'PY'
import os, subprocess, sys, time
sys.path.insert(0, os.environ["BENCH_DIR"])
from one_movie import one_movie_windows
from xvfb import Xvfb

work, programs = sys.argv[1], sys.argv[2:]
SETTLE, MEASURE = 2.0, 4.0

def switches(pid):
    for line in open(f"/proc/{pid}/task/{pid}/status"):
        if line.startswith("voluntary_ctxt_switches:"):
            return int(line.split()[1])
    raise SystemExit("no voluntary_ctxt_switches")

def rate(program, args, windir):
    x = Xvfb("1280x720x24")
    env = dict(os.environ, DISPLAY=x.display, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy",
               QMS_WINDIR=windir, LANG="C.UTF-8")
    env.pop("XSCREENSAVER_WINDOW", None)
    p = subprocess.Popen([program] + args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(SETTLE)
        if p.poll() is not None:
            raise SystemExit(f"{program} {' '.join(args)} ended early ({p.returncode})")
        a, t0 = switches(p.pid), time.monotonic()
        time.sleep(MEASURE)
        b, t1 = switches(p.pid), time.monotonic()
        return (b - a) / (t1 - t0)
    finally:
        p.terminate()
        p.wait()
        x.close()

movie = one_movie_windows(f"{work}/movie", f"{work}/movie.mov")
os.makedirs(f"{work}/nodisc", exist_ok=True)
with open(f"{work}/nodisc/drives.ini", "w") as f:
    f.write("[Drives]\r\n")
cases = [("movie playing, 25 fps (goal 30)", ["/s"], movie),
         ("no-disc notice (goal 12)", ["/s"], f"{work}/nodisc"),
         ("configure dialog at rest (goal 1)", ["/c"], f"{work}/nodisc")]
print("wake-ups a second of the main thread" + "".join(f" | {os.path.basename(os.path.dirname(p)) or p}" for p in programs))
for name, args, windir in cases:
    print(f"{name:36}" + "".join(f" | {rate(p, args, windir):7.1f}" for p in programs), flush=True)
PY
