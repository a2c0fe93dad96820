#!/usr/bin/env bash
# The saver's cost of playing a movie double size (the whole 640x480 stage),
# headless, against ffmpeg decoding the same movie and scaling it bilinearly
# into the same box in the same pixel format:
#   ffmpeg -threads 1 -an -i M -vf scale=640:480:flags=bilinear,format=bgr0 -f null -
# (the scale filter honours the movie's colour tags, as the saver does); an
# HDR movie's ffmpeg side tone-maps it first:
#   -vf zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,tonemap=hable,
#       zscale=t=bt709:m=bt709:r=tv,format=yuv420p,scale=640:480:...
# For each movie: 5 interleaved pairs (the order alternates), both sides
# pinned to the same CPU, CPU time (user + system) of each process; printed
# as the min/median/max of the pair ratios saver/ffmpeg. Every movie lasts
# 10 s so that start-up is a small share; start-up alone (the saver ending
# at its first frame, ffmpeg stopping after one frame) is a second table.
#   bench/codec_bench.sh path/to/qmsmov [MOVIE...]
# The movies are made once per build folder (BUILD/bench-movies): the 1990s
# codecs by mkdemodisc, the modern ones by the ffmpeg command line.
# BENCH_PAIRS changes the number of pairs, BENCH_CPU the CPU.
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
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
BENCH_DIR=$(dirname "$0") python3 - "$QMSMOV" "$MOVIES" "$WORK" "$@" <<'PY'
import os, shutil, statistics, subprocess, sys
sys.path.insert(0, os.environ["BENCH_DIR"])
from one_movie import one_movie_windows

qmsmov, movies, work = sys.argv[1:4]
chosen = sys.argv[4:] or sorted(m for m in os.listdir(movies) if m.endswith(".mov"))
pairs = int(os.environ.get("BENCH_PAIRS", "5"))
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

def windows(name, movie):
    # A disc with this one movie, played double size (the whole stage).
    d = f"{work}/{name}"
    one_movie_windows(d, movie, 2)
    return d

def saver_argv(d, ms):
    # The key comes after the movie's end and before the next look at it
    # (a second after the end), so exactly one playing of it is timed.
    open(f"{d}/script-{ms}", "w").write(f"wait {ms}\nkey A\n")
    env = dict(os.environ, QMS_HOST="headless", QMS_WINDIR=f"{d}/win", QMS_SCRIPT=f"{d}/script-{ms}",
               QMS_SCREEN="640x480")
    return [qmsmov, "/s"], env

TONE_MAP = ("zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,tonemap=hable,"
            "zscale=t=bt709:m=bt709:r=tv,format=yuv420p,")

def ffmpeg_argv(movie, frames=None, hdr=False):
    return (["ffmpeg", "-nostdin", "-v", "error", "-threads", "1", "-an", "-i", movie] +
            (["-frames:v", str(frames)] if frames else []) +
            ["-vf", (TONE_MAP if hdr else "") + "scale=640:480:flags=bilinear,format=bgr0", "-f", "null", "-"])

def paired(a, b):
    """Interleaved pairs, the order alternating; returns the ratios a/b and both sides' times."""
    ratios, ta, tb = [], [], []
    for i in range(pairs):
        if i % 2:
            y = cpu_seconds(*b); x = cpu_seconds(*a)
        else:
            x = cpu_seconds(*a); y = cpu_seconds(*b)
        ta.append(x); tb.append(y); ratios.append(x / max(y, 1e-4))
    return ratios, ta, tb

def row(label, ratios, ta, tb):
    r = sorted(ratios)
    print(f"  {label:26} {statistics.median(ta):7.3f} {statistics.median(tb):7.3f}   "
          f"{r[0]:5.2f} {statistics.median(r):5.2f} {r[-1]:5.2f}", flush=True)

print(f"Headless, double size into 640x480, CPU seconds (medians) and saver/ffmpeg ratios "
      f"(min median max of {pairs} pairs on CPU {cpu}):")
print(f"  {'movie':26} {'saver':>7} {'ffmpeg':>7}   {'min':>5} {'med':>5} {'max':>5}")
start = []
for m in chosen:
    path = os.path.join(movies, m)
    info = probe(path)
    d = windows(m, path)
    ms = int(float(info["duration"]) * 1000) + 300
    hdr = info.get("color_transfer") in ("smpte2084", "arib-std-b67")
    label = f"{info['codec_name']} {info['width']}x{info['height']}{' HDR' if hdr else ''} ({info['nb_read_frames']} fr)"
    row(label, *paired(saver_argv(d, ms), (ffmpeg_argv(path, hdr=hdr), None)))
    start.append((label, d, path, hdr))

print(f"Start-up alone (saver: to its first frame; ffmpeg: one frame), same columns:")
for label, d, path, hdr in start:
    row(label, *paired(saver_argv(d, 0), (ffmpeg_argv(path, 1, hdr), None)))
PY
