#!/usr/bin/env bash
# Playback under contention, as a viewer sees it: a 30 s 1280x720 H.264
# movie at 25 frames a second whose frames carry their number as a row of
# blocks, played while three busy loops share the one CPU the player is
# pinned to. The saver (full screen, the movie scaled into the 640x480
# stage) and mpv (--vo=x11 --no-audio, a 640x480 window) take turns, PAIRS
# times each, on one 640x480 Xvfb screen; the X server and the reader
# (BUILD/bench/frame_reader, which reads the number off the screen every
# 2 ms) run on CPUs of their own. Reported per run: frames missed of the
# movie's and the longest time one frame stayed on the screen, in frame
# periods. Then one run of the movie engine alone (BUILD/bench/playback_bench)
# under the same load, for its own counts: decoded, skipped, dropped.
#   bench/playback_bench.sh BUILD [PAIRS]
# CPU picks the contended CPU (default: the last); the X server and the
# reader take the two below it.
set -euo pipefail
BUILD=$(realpath "${1:?usage: $0 BUILD [PAIRS]}")
PAIRS=${2:-3}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
BENCH_DIR=$(dirname "$0") python3 - "$BUILD" "$PAIRS" "$WORK" <<'PY'
import os, shutil, statistics, subprocess, sys, time
sys.path.insert(0, os.environ["BENCH_DIR"])
from one_movie import one_movie_windows
from xvfb import Xvfb

build, pairs, work = sys.argv[1], int(sys.argv[2]), sys.argv[3]
cpus = sorted(os.sched_getaffinity(0))
if len(cpus) < 3:
    sys.exit("the contention benchmark needs three CPUs")
cpu = int(os.environ.get("CPU", cpus[-1]))
others = [c for c in cpus if c != cpu]
x_cpu, reader_cpu = others[-1], others[-2]
frames, rate, bits = 750, 25, 10

# The movie: testsrc2 with a black band across the top holding 1 + `bits`
# blocks 116 pixels wide: the first always white, then bit b of the frame
# number white when set.
movie = f"{work}/counter.mov"
boxes = ["drawbox=x=0:y=0:w=1280:h=64:color=black:t=fill", "drawbox=x=0:y=0:w=116:h=64:color=white:t=fill"]
boxes += [f"drawbox=x={116 * (b + 1)}:y=0:w=116:h=64:color=white:t=fill:enable='mod(floor(n/{1 << b}),2)'"
          for b in range(bits)]
subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                f"testsrc2=size=1280x720:rate={rate}:duration={frames // rate}", "-vf", ",".join(boxes),
                "-c:v", "libx264", "-pix_fmt", "yuv420p", "-movie_timescale", "600", "-video_track_timescale", "600",
                "-f", "mov", movie], check=True)
print(f"movie: 1280x720 H.264, {frames} frames at {rate} a second; three busy loops on CPU {cpu}, "
      f"the X server on CPU {x_cpu}, the reader on CPU {reader_cpu}")

xvfb = Xvfb("640x480x24", x_cpu)
env = dict(os.environ, DISPLAY=xvfb.display, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy")
busy = [subprocess.Popen(["taskset", "-c", str(cpu), "sh", "-c", "while :; do :; done"]) for _ in range(3)]

def watch(row, play):
    """Runs `play` with the reader on screen row `row`; returns (missed, longest hold in frame periods)
    over the movie's first showing."""
    # The blocks' centres, at half the movie's width: both players draw it 640 pixels across.
    reader = subprocess.Popen(["taskset", "-c", str(reader_cpu), f"{build}/bench/frame_reader", str(row), "29", "58",
                               str(bits), "2"], env=env, stdout=subprocess.PIPE, text=True)
    play()
    reader.terminate()
    out = reader.communicate()[0]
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

def saver():
    win = one_movie_windows(f"{work}/saver", movie, 2)
    trace = f"{win}/trace"
    if os.path.exists(trace):
        os.remove(trace)
    p = subprocess.Popen(["taskset", "-c", str(cpu), f"{build}/qmsmov", "/s"],
                         env=dict(env, QMS_WINDIR=win, QMS_TRACE="movie", QMS_TRACE_FILE=trace),
                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    t0 = time.monotonic()
    while "draws movie" not in (open(trace).read() if os.path.exists(trace) else ""):
        if time.monotonic() - t0 > 30 or p.poll() is not None:
            sys.exit("the saver did not draw the movie")
        time.sleep(0.01)
    time.sleep(frames / rate + 1)
    subprocess.run(["xdotool", "key", "a"], env=env, check=True)
    if p.wait() != 0:
        sys.exit(f"the saver failed ({p.returncode})")

def mpv():
    subprocess.run(["taskset", "-c", str(cpu), "mpv", "--no-config", "--really-quiet", "--vo=x11", "--no-audio",
                    "--geometry=640x480+0+0", movie], env=env, check=True)

try:
    players = [("saver", 20, saver)]  # the band is rows 0-42 of the stretched picture
    if shutil.which("mpv"):
        players.append(("mpv", 80, mpv))  # 640x360, letterboxed 60 rows down
    else:
        print("mpv is not installed: the saver alone")
    results = {name: [] for name, _, _ in players}
    for i in range(pairs):
        for name, row, play in (players if i % 2 == 0 else players[::-1]):
            missed, hold = watch(row, play)
            results[name].append((missed, hold))
            print(f"  {name} {i + 1}: missed {missed} of {frames}, longest hold {hold:.1f} frame periods", flush=True)
    for name, runs in results.items():
        m = sorted(r[0] for r in runs)
        h = sorted(r[1] for r in runs)
        print(f"{name}: missed min {m[0]} median {statistics.median(m):g} max {m[-1]}; "
              f"longest hold min {h[0]:.1f} median {statistics.median(h):.1f} max {h[-1]:.1f} frame periods")
    out = subprocess.run(["taskset", "-c", str(cpu), f"{build}/bench/playback_bench", movie], capture_output=True,
                         text=True, check=True).stdout.split()
    counts = dict(zip(out[::2], out[1::2]))
    print(f"the engine alone: shown {counts['shown']} of {frames}, longest hold {int(counts['longest_hold_ms'])} ms, "
          f"decoded {counts['decoded']}, skipped {counts['skipped']}, dropped {counts['dropped']}")
finally:
    for b in busy:
        b.kill()
    xvfb.close()
PY
