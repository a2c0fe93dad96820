#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the benchmarks side by side with their baselines and prints ratios.
#   bench/run.sh [BUILD]
# BENCH_PAIRS (default 7) and BENCH_CPU reach every script; QMS_BENCH_DISPLAYS
# (e.g. 100-199) keeps every X server of the run inside that display range.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
# mpv is the baseline on a real window and is needed by nothing else, so it
# is installed here rather than by tools/setup.sh (which `make check` runs).
if ! command -v mpv >/dev/null && [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends mpv >/dev/null
fi
cmake -S . -B "$build" -DQMS_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
# First: it makes the benchmark movies that scale_bench reads.
bash bench/codec_bench.sh "$build/qmsmov"
# The drawing and decoding microbenchmarks (the other *_bench programs are
# driven by the scripts below, with movies of their own).
for b in "$build"/bench/*_bench; do
  case "$(basename "$b")" in playback_bench | sound_drift_bench) continue ;; esac
  [ -x "$b" ] && "$b" --benchmark_counters_tabular=true
done
# The scripts below that need an X display get a server of their own
# (bench/xvfb.py: inside QMS_BENCH_DISPLAYS when it is set); the others start
# their own servers with the screens their cases need.
on_x() { python3 bench/xvfb.py 800x600x24 "$@"; }
on_x bench/shell_bench.sh "$build/qmsmov"
bash bench/wakeup_bench.sh "$build/qmsmov"
bash bench/movie_bench.sh "$build/qmsmov"
bash bench/exit_bench.sh "$build/qmsmov"
bash bench/window_bench.sh "$build/qmsmov"
# The saver on headless sway (the layer-shell host) against the same on Xvfb.
bash bench/wayland_bench.sh "$build/qmsmov"
# Busy loops on the player's CPU: frames missed and held, read off the
# screen, and a key press under that load.
bash bench/playback_bench.sh "$build"
on_x bench/hack_bench.sh "$build/qmsmov"
bash bench/playback_memory.sh "$build/qmsmov"
# The sound against the picture over a 10 minute movie (it plays in real
# time), on the dummy device: a small picture, IMA4 sound as on the discs.
drift_movie="$build/drift-10min.mov"  # not in bench-movies: codec_bench.sh takes every movie there
[ -f "$drift_movie" ] || ffmpeg -v error -nostdin -y -f lavfi -i "testsrc2=size=160x120:rate=15:duration=600" \
  -f lavfi -i "sine=frequency=440:sample_rate=22050:duration=600" -c:v mjpeg -c:a adpcm_ima_qt \
  -movie_timescale 600 -video_track_timescale 600 -f mov "$drift_movie"
SDL_AUDIODRIVER=dummy "$build/bench/sound_drift_bench" "$drift_movie"
