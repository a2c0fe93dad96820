# SPDX-License-Identifier: GPL-3.0-or-later
# The opening the benchmark scripts that run the program share; sourced.

# bench_start PROGRAM [MOVIE]: QMSMOV, the program given (made absolute),
# BUILD its folder, and WORK a scratch folder removed at the end. MOVIE, a
# path under BUILD, is a benchmark movie that must be there already.
bench_start() {
  QMSMOV=$(realpath "${1:?usage: $0 path/to/qmsmov}")
  BUILD=$(dirname "$QMSMOV")
  if [ -n "${2:-}" ] && [ ! -f "$BUILD/$2" ]; then
    echo "no benchmark movies in $BUILD: run bench/codec_bench.sh first" >&2
    exit 1
  fi
  WORK=$(mktemp -d)
  trap 'rm -rf "$WORK"' EXIT
}
