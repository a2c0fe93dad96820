#!/usr/bin/env bash
# The saver's cost of playing large movies on a 1920x1080 screen, headless,
# in its default placement (its own size in the middle, scaled down to fit
# a smaller screen), against ffmpeg doing the same work single-threaded in
# the same pixel format:
#   1080p: ffmpeg -threads 1 -an -i M -vf format=bgr0 -f null -
#   4K:    ffmpeg -threads 1 -an -i M -vf scale=1920:1080:flags=bilinear,format=bgr0 -f null -
# and ffmpeg decoding alone (the floor: no conversion at all). Interleaved
# pairs (the order alternates), every process pinned to the same CPU, CPU
# time (user + system, every thread) of each; printed as the medians and
# the min/median/max of the pair ratios saver/ffmpeg and saver/decode.
#   bench/screen_codec_bench.sh path/to/qmsmov
# The movies are made once per build folder (BUILD/bench-screen-movies).
# BENCH_PAIRS changes the number of pairs (7), BENCH_CPU the CPU.
set -euo pipefail
QMSMOV=$(realpath "${1:?usage: $0 path/to/qmsmov}")
BUILD=$(dirname "$QMSMOV")
MOVIES="$BUILD/bench-screen-movies"
if [ ! -f "$MOVIES/done" ]; then
  rm -rf "$MOVIES"
  mkdir -p "$MOVIES"
  echo "making the benchmark movies in $MOVIES (a minute or two, once)" >&2
  while read -r size rate secs name; do
    ffmpeg -v error -nostdin -y -f lavfi -i "testsrc2=size=$size:rate=$rate:duration=$secs" -c:v libx264 \
      -preset veryfast -pix_fmt yuv420p -colorspace bt709 -color_primaries bt709 -color_trc bt709 \
      -movie_timescale 600 -video_track_timescale 600 -f mov "$MOVIES/$name.mov"
  done <<'EOF'
1920x1080 30 10 h264-1920x1080
3840x2160 30 6 h264-3840x2160
EOF
  touch "$MOVIES/done"
fi
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
BENCH_DIR=$(dirname "$0") python3 - "$QMSMOV" "$MOVIES" "$WORK" <<'PY'
import os, statistics, subprocess, sys
sys.path.insert(0, os.environ["BENCH_DIR"])
from one_movie import one_movie_windows

qmsmov, movies, work = sys.argv[1:4]
pairs = int(os.environ.get("BENCH_PAIRS", "7"))
cpu = os.environ.get("BENCH_CPU", str(max(os.sched_getaffinity(0))))
pin = ["taskset", "-c", cpu]
SCREEN = (1920, 1080)

def cpu_seconds(argv, env=None):
    p = subprocess.Popen(pin + argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE)
    err = p.stderr.read()
    _, status, usage = os.wait4(p.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{' '.join(argv)} failed: {err.decode(errors='replace')[-400:]}")
    return usage.ru_utime + usage.ru_stime

def ffmpeg(movie, vf):
    return ["ffmpeg", "-nostdin", "-v", "error", "-threads", "1", "-an", "-i", movie] + \
           (["-vf", vf] if vf else []) + ["-f", "null", "-"]

print(f"Headless on a {SCREEN[0]}x{SCREEN[1]} screen, default placement; CPU seconds (medians) and ratios "
      f"(min median max of {pairs} pairs on CPU {cpu}):")
print(f"  {'movie':22} {'saver':>7} {'ffmpeg':>7} {'decode':>7}   {'saver/ffmpeg':>17}   {'saver/decode':>17}")
for name in sorted(m for m in os.listdir(movies) if m.endswith(".mov")):
    path = os.path.join(movies, name)
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                          "stream=width,height:format=duration", "-of", "default=nw=1", path],
                         capture_output=True, text=True, check=True).stdout
    info = dict(l.split("=", 1) for l in out.split())
    w, h = int(info["width"]), int(info["height"])
    ms = int(float(info["duration"]) * 1000) + 300
    d = f"{work}/{name}"
    one_movie_windows(d, path)
    # The key comes after the movie's end and before the next one starts.
    open(f"{d}/script", "w").write(f"wait {ms}\nkey A\n")
    env = dict(os.environ, QMS_HOST="headless", QMS_WINDIR=f"{d}/win", QMS_SCRIPT=f"{d}/script",
               QMS_SCREEN=f"{SCREEN[0]}x{SCREEN[1]}")
    vf = "format=bgr0" if (w, h) == SCREEN else f"scale={SCREEN[0]}:{SCREEN[1]}:flags=bilinear,format=bgr0"
    sides = [lambda: cpu_seconds([qmsmov, "/s"], env), lambda: cpu_seconds(ffmpeg(path, vf)),
             lambda: cpu_seconds(ffmpeg(path, None))]
    times = [[], [], []]
    for i in range(pairs):
        order = [0, 1, 2] if i % 2 == 0 else [2, 1, 0]
        for k in order:
            times[k].append(sides[k]())
    def ratios(k):
        r = sorted(a / max(b, 1e-4) for a, b in zip(times[0], times[k]))
        return f"{r[0]:5.2f} {statistics.median(r):5.2f} {r[-1]:5.2f}"
    print(f"  {f'h264 {w}x{h}':22} {statistics.median(times[0]):7.3f} {statistics.median(times[1]):7.3f} "
          f"{statistics.median(times[2]):7.3f}   {ratios(1):>17}   {ratios(2):>17}", flush=True)
PY
