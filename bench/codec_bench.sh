#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The saver's cost of playing a movie headless against ffmpeg doing the same
# work: decoding the movie and bringing it into the same box in the same
# pixel format, and against decoding alone (the floor). Three boxes:
#   the whole 640x480 stage (double size), every benchmark movie:
#     ffmpeg -threads 1 -an -i M -vf scale=640:480:flags=bilinear,format=bgr0 -f null -
#   a 1920x1080 movie at its own size on a 1920x1080 screen:
#     ffmpeg -threads 1 -an -i M -vf format=bgr0 -f null -
#   a 3840x2160 movie at its own size on a 1920x1080 screen (scaled down to fit it):
#     ffmpeg -threads 1 -an -i M -vf scale=1920:1080:flags=bilinear,format=bgr0 -f null -
# and the decoding alone: ffmpeg -threads 1 -an -i M -f null -
# The scale filter honours the movie's colour tags, as the saver does; an HDR
# movie's ffmpeg side tone-maps it first:
#   -vf zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,tonemap=hable,
#       zscale=t=bt709:m=bt709:r=tv,format=yuv420p,scale=640:480:...
# For each case: interleaved rounds of the three (the order rotating), all
# pinned to the same CPU, CPU time (user + system) of each process; printed
# as the medians and the min/median/max of the round ratios saver/ffmpeg,
# with the medians of saver/decoding and ffmpeg/decoding. Every movie lasts
# 10 s so that start-up is a small share; start-up alone (the saver ending
# at its first frame, ffmpeg stopping after one frame) is a second table.
#   bench/codec_bench.sh path/to/qmsmov [MOVIE...]
# The movies are made once per build folder: BUILD/bench-movies (the 1990s
# codecs by mkdemodisc, the modern ones by the ffmpeg command line) and the
# large ones in BUILD/bench-movies-large (kept apart: scale_bench decodes
# every movie of bench-movies into memory).
# BENCH_PAIRS changes the number of rounds (default 7), BENCH_CPU the CPU.
set -euo pipefail
QMSMOV=$(realpath "${1:?usage: $0 path/to/qmsmov [MOVIE...]}")
shift
BUILD=$(dirname "$QMSMOV")
MOVIES="$BUILD/bench-movies"
if [ ! -f "$MOVIES/done" ]; then
  rm -rf "$MOVIES"
  mkdir -p "$MOVIES"
  echo "making the benchmark movies in $MOVIES (about a minute, once)" >&2
  "$BUILD/mkdemodisc" --bench-movies "$MOVIES"
  # codec pixel-format size frame-rate QuickTime-tag name [encoder options]
  while read -r codec format size rate tag name extra; do
    [ "$tag" = - ] && tag=
    # shellcheck disable=SC2086  # the options are words
    ffmpeg -v error -nostdin -y -f lavfi -i "testsrc2=size=$size:rate=$rate:duration=10" -c:v "$codec" \
      -pix_fmt "$format" ${tag:+-tag:v $tag} $extra -movie_timescale 600 -video_track_timescale 600 \
      -f mov "$MOVIES/$name.mov"
  done <<'EOF'
libx264 yuv420p 568x320 25 - h264-568x320
libx264 yuv420p 1280x720 25 - h264-1280x720 -colorspace bt709 -color_primaries bt709 -color_trc bt709
mjpeg yuvj444p 256x256 15 jpeg jpeg-256x256
mjpeg yuvj422p 640x480 15 mjpa mjpa-640x480
svq1 yuv410p 636x356 15 - svq1-636x356
libx265 yuv420p10le 1280x720 25 hvc1 hevc-pq-1280x720 -x265-params log-level=error -colorspace bt2020nc -color_primaries bt2020 -color_trc smpte2084
EOF
  touch "$MOVIES/done"
fi
LARGE="$BUILD/bench-movies-large"
mkdir -p "$LARGE"
for size in 1920x1080 3840x2160; do
  [ -f "$LARGE/h264-$size.mov" ] && continue
  echo "making $LARGE/h264-$size.mov (once)" >&2
  ffmpeg -v error -nostdin -y -f lavfi -i "testsrc2=size=$size:rate=25:duration=10" -c:v libx264 \
    -pix_fmt yuv420p -colorspace bt709 -color_primaries bt709 -color_trc bt709 -movie_timescale 600 -video_track_timescale 600 -f mov "$LARGE/h264-$size.mov.part"
  mv "$LARGE/h264-$size.mov.part" "$LARGE/h264-$size.mov"
done
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
BENCH_DIR=$(dirname "$0") python3 - "$QMSMOV" "$MOVIES" "$LARGE" "$WORK" "$@" <<'PY'
import os, shutil, statistics, subprocess, sys
sys.path.insert(0, os.environ["BENCH_DIR"])
from one_movie import one_movie_windows

qmsmov, movies, large, work = sys.argv[1:5]
chosen = [os.path.abspath(m) for m in sys.argv[5:]] or \
    [os.path.join(movies, m) for m in sorted(os.listdir(movies)) if m.endswith(".mov")] + \
    [os.path.join(large, m) for m in ("h264-1920x1080.mov", "h264-3840x2160.mov")]
pairs = int(os.environ.get("BENCH_PAIRS", "7"))
cpu = os.environ.get("BENCH_CPU", str(max(os.sched_getaffinity(0))))
pin = ["taskset", "-c", cpu]

def cpu_seconds(argv, env=None):
    p = subprocess.Popen(pin + argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE)
    err = p.stderr.read()
    _, status, usage = os.wait4(p.pid, 0)
    p.returncode = os.waitstatus_to_exitcode(status)
    if p.returncode != 0:
        sys.exit(f"{' '.join(argv)} failed ({p.returncode}): {err.decode(errors='replace')[-400:]}")
    return usage.ru_utime + usage.ru_stime

def probe(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                          "stream=codec_name,width,height,nb_read_frames,color_transfer:format=duration",
                          "-of", "default=nw=1", path], capture_output=True, text=True, check=True).stdout
    return dict(l.split("=", 1) for l in out.split())

def windows(name, movie, placement):
    # A disc with this one movie, at the given placement.
    d = f"{work}/{name}-{placement}"
    one_movie_windows(d, movie, placement)
    return d

def saver_argv(d, ms, screen):
    # The key comes after the movie's end and before the next look at it
    # (a second after the end), so exactly one playing of it is timed.
    open(f"{d}/script-{ms}", "w").write(f"wait {ms}\nkey A\n")
    env = dict(os.environ, QMS_HOST="headless", QMS_WINDIR=f"{d}/win", QMS_SCRIPT=f"{d}/script-{ms}",
               QMS_SCREEN=screen)
    return [qmsmov, "/s"], env

TONE_MAP = ("zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,tonemap=hable,"
            "zscale=t=bt709:m=bt709:r=tv,format=yuv420p,")

def ffmpeg_argv(movie, vf=None, frames=None):
    return (["ffmpeg", "-nostdin", "-v", "error", "-threads", "1", "-an", "-i", movie] +
            (["-frames:v", str(frames)] if frames else []) + (["-vf", vf] if vf else []) + ["-f", "null", "-"])

def rounds(*sides):
    """Interleaved rounds, the order rotating and reversing; each side's times."""
    times = [[] for _ in sides]
    n = len(sides)
    for i in range(pairs):
        order = [(i + k) % n for k in range(n)]
        for j in (order if i % 2 == 0 else order[::-1]):
            times[j].append(cpu_seconds(*sides[j]))
    return times

def ratios(a, b):
    return sorted(x / max(y, 1e-4) for x, y in zip(a, b))

def row(label, ts, tf, td=None):
    r = ratios(ts, tf)
    line = (f"  {label:48} {statistics.median(ts):7.3f} {statistics.median(tf):7.3f} "
            f"{f'{statistics.median(td):7.3f}' if td else '      -'}   "
            f"{r[0]:5.2f} {statistics.median(r):5.2f} {r[-1]:5.2f}")
    if td:
        line += f"   {statistics.median(ratios(ts, td)):5.2f} {statistics.median(ratios(tf, td)):5.2f}"
    print(line, flush=True)

def is_hdr(info):
    return info.get("color_transfer") in ("smpte2084", "arib-std-b67")

cases = []  # label, saver's placement and screen, ffmpeg's filter, movie
for path in chosen:
    tone_map = TONE_MAP if is_hdr(probe(path)) else ""
    cases.append(("640x480 stage", 2, "640x480", tone_map + "scale=640:480:flags=bilinear,format=bgr0", path))
for path in chosen:
    info = probe(path)
    if (info["width"], info["height"]) == ("1920", "1080"):
        cases.append(("own size on 1920x1080", 0, "1920x1080", "format=bgr0", path))
    elif int(info["width"]) > 1920 and int(info["height"]) > 1080:
        cases.append(("scaled to fit 1920x1080", 0, "1920x1080", "scale=1920:1080:flags=bilinear,format=bgr0", path))

print(f"Headless, CPU seconds (medians) of the saver, ffmpeg doing the same and ffmpeg decoding alone; "
      f"saver/ffmpeg ratios (min median max of {pairs} rounds on CPU {cpu}); medians of saver/decoding and "
      f"ffmpeg/decoding:")
print(f"  {'movie, box':48} {'saver':>7} {'ffmpeg':>7} {'decode':>7}   {'min':>5} {'med':>5} {'max':>5}"
      f"   {'s/dec':>5} {'f/dec':>5}")
start = []
for box, placement, screen, vf, path in cases:
    info = probe(path)
    d = windows(os.path.basename(path), path, placement)
    ms = int(float(info["duration"]) * 1000) + 300
    label = (f"{info['codec_name']} {info['width']}x{info['height']}{' HDR' if is_hdr(info) else ''} "
             f"({info['nb_read_frames']} fr), {box}")
    row(label, *rounds(saver_argv(d, ms, screen), (ffmpeg_argv(path, vf), None), (ffmpeg_argv(path), None)))
    start.append((label, d, path, screen, vf))

print(f"Start-up alone (saver: to its first frame; ffmpeg: one frame), saver and ffmpeg columns:")
for label, d, path, screen, vf in start:
    row(label, *rounds(saver_argv(d, 0, screen), (ffmpeg_argv(path, vf, 1), None)))
PY
