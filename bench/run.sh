#!/usr/bin/env bash
# Runs the benchmarks side by side with their baselines and prints ratios.
#   bench/run.sh [BUILD]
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
for b in "$build"/bench/*_bench; do
  [ -x "$b" ] && "$b" --benchmark_counters_tabular=true
done
bash tests/xvfb-run.sh bench/shell_bench.sh "$build/qmsmov"
bash tests/xvfb-run.sh bench/movie_bench.sh "$build/qmsmov"
bash tests/xvfb-run.sh bench/exit_bench.sh "$build/qmsmov"
bash bench/window_bench.sh "$build/qmsmov"
bash tests/xvfb-run.sh bench/hack_bench.sh "$build/qmsmov"
