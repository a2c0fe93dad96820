#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Two builds of the saver against each other: the same movies played double
# size (the whole 640x480 stage) headless, each movie to its end, both
# pinned to the same CPU, interleaved pairs (the order alternating), CPU time
# (user + system) of each process; printed as the medians and the
# min/median/max of the pair ratios new/old. For what a change costs on the
# movies it should not touch.
#   bench/builds_bench.sh OLD/qmsmov NEW/qmsmov [MOVIE...]
# Without movies: those of NEW's build folder (bench/codec_bench.sh makes
# them in BUILD/bench-movies). BENCH_PAIRS changes the number of pairs
# (11), BENCH_CPU the CPU.
set -euo pipefail
OLD=$(realpath "${1:?usage: $0 OLD/qmsmov NEW/qmsmov [MOVIE...]}")
NEW=$(realpath "${2:?usage: $0 OLD/qmsmov NEW/qmsmov [MOVIE...]}")
shift 2
if [ $# -eq 0 ]; then
  MOVIES="$(dirname "$NEW")/bench-movies"
  [ -f "$MOVIES/done" ] || { echo "no movies in $MOVIES: run bench/codec_bench.sh $NEW first" >&2; exit 1; }
  set -- "$MOVIES"/*.mov
fi
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
BENCH_DIR=$(dirname "$0") python3 - "$OLD" "$NEW" "$WORK" "$@" <<'PY'
import os, statistics, subprocess, sys
sys.path.insert(0, os.environ["BENCH_DIR"])
from one_movie import one_movie_windows

old, new, work, movies = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
pairs = int(os.environ.get("BENCH_PAIRS", "11"))
cpu = os.environ.get("BENCH_CPU", str(max(os.sched_getaffinity(0))))

def cpu_seconds(qmsmov, d):
    env = dict(os.environ, QMS_HOST="headless", QMS_WINDIR=f"{d}/win", QMS_SCRIPT=f"{d}/script",
               QMS_SCREEN="640x480")
    p = subprocess.Popen(["taskset", "-c", cpu, qmsmov, "/s"], env=env, stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(p.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{qmsmov} failed on {d}")
    return usage.ru_utime + usage.ru_stime

print(f"Headless, double size into 640x480, CPU seconds (medians) and new/old ratios "
      f"(min median max of {pairs} pairs on CPU {cpu}):")
print(f"  {'movie':28} {'old':>7} {'new':>7}   {'min':>5} {'med':>5} {'max':>5}")
for m in movies:
    d = f"{work}/{os.path.basename(m)}"
    one_movie_windows(d, m, 2)
    duration = float(subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                                     "csv=p=0", m], capture_output=True, text=True, check=True).stdout)
    # The key comes after the movie's end and before the next look at it.
    with open(f"{d}/script", "w") as f:
        f.write(f"wait {int(duration * 1000) + 300}\nkey A\n")
    ratios, to, tn = [], [], []
    for i in range(pairs):
        if i % 2:
            b = cpu_seconds(new, d); a = cpu_seconds(old, d)
        else:
            a = cpu_seconds(old, d); b = cpu_seconds(new, d)
        to.append(a); tn.append(b); ratios.append(b / max(a, 1e-4))
    r = sorted(ratios)
    print(f"  {os.path.basename(m):28} {statistics.median(to):7.3f} {statistics.median(tn):7.3f}   "
          f"{r[0]:5.3f} {statistics.median(r):5.3f} {r[-1]:5.3f}", flush=True)
PY
