# SPDX-License-Identifier: GPL-3.0-or-later
# The pieces every benchmark script's Python part shares: the CPUs a run is
# pinned to and the min/median/max a figure is printed as.
import os, statistics


def cpus():
    """(the player's CPU, the X server's, the screen reader's): BENCH_CPU or
    the last CPU, then the two below it (wrapping round; the player's own
    when there are no others), so that runs given different CPUs keep apart."""
    allowed = sorted(os.sched_getaffinity(0))
    cpu = int(os.environ.get("BENCH_CPU", allowed[-1]))
    below = sorted((c for c in allowed if c != cpu), key=lambda c: (c < cpu, c), reverse=True) or [cpu]
    return cpu, below[0], below[1] if len(below) > 1 else below[0]


def bench_pairs(default=7):
    """How many pairs (or rounds) a benchmark runs: BENCH_PAIRS, or DEFAULT."""
    return int(os.environ.get("BENCH_PAIRS", default))


def spread(values, fmt="{:6.1f}"):
    """Min, median and max of the values, each formatted with FMT."""
    v = sorted(values)
    return " ".join(fmt.format(x) for x in (v[0], statistics.median(v), v[-1]))
