#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The saver as a screen-saver daemon's hack (drawing into XSCREENSAVER_WINDOW,
# here the root window) against the saver in its own full-screen window, on
# the same movies for the same time (run by bench/run.sh under
# bench/xvfb.py). Interleaved pairs (BENCH_PAIRS, default 7), the order
# alternating, the saver and the X server pinned to one CPU; the figure is the CPU time of the saver plus
# what the X server spent meanwhile. Printed: each side's median and the
# hack/full-screen ratio as min/median/max.
#   bench/hack_bench.sh path/to/qmsmov
set -euo pipefail
QMSMOV=$(realpath "${1:?usage: $0 path/to/qmsmov}")
MKDISC="$(dirname "$QMSMOV")/mkdemodisc"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
"$MKDISC" "$WORK/disc" >/dev/null
mkdir -p "$WORK/win"
printf '[Drives]\r\nE=cdrom,%s\r\n' "$WORK/disc" > "$WORK/win/drives.ini"
python3 - "$QMSMOV" "$WORK" <<'PY'
import os, statistics, subprocess, sys, time

qmsmov, work = sys.argv[1:3]
cpu = os.environ.get("BENCH_CPU", str(os.cpu_count() - 1))
seconds = float(os.environ.get("BENCH_HACK_SECONDS", "12"))
display = os.environ["DISPLAY"].lstrip(":").split(".")[0]
xvfb = [os.environ["BENCH_XVFB_PID"]] if os.environ.get("BENCH_XVFB_PID") else \
    subprocess.run(["pgrep", "-f", f"Xvfb :{display}( |$)"], capture_output=True, text=True).stdout.split()
if not xvfb:
    xvfb = [p for p in subprocess.run(["pgrep", "-x", "Xvfb"], capture_output=True, text=True).stdout.split()]
server = int(xvfb[0])
subprocess.run(["taskset", "-pc", cpu, str(server)], check=True, capture_output=True)
root = subprocess.run(["xwininfo", "-root"], capture_output=True, text=True).stdout
root_id = next(l.split()[3] for l in root.splitlines() if "Window id:" in l)
tick = os.sysconf("SC_CLK_TCK")

def cpu_of(pid):
    f = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(f[11]) + int(f[12])) / tick

def run(hack):
    env = dict(os.environ, QMS_WINDIR=f"{work}/win", SDL_AUDIODRIVER="dummy")
    env.pop("XSCREENSAVER_WINDOW", None)
    if hack:
        env["XSCREENSAVER_WINDOW"] = root_id
    x0 = cpu_of(server)
    p = subprocess.Popen(["taskset", "-c", cpu, qmsmov, "/s"], env=env, stderr=subprocess.DEVNULL)
    time.sleep(seconds)
    own = cpu_of(p.pid)
    x1 = cpu_of(server)
    p.terminate()
    p.wait()
    return own + (x1 - x0)

ratios, hack_t, full_t = [], [], []
pairs = int(os.environ.get("BENCH_PAIRS", "7"))
for i in range(pairs):
    order = [True, False] if i % 2 == 0 else [False, True]
    got = {h: run(h) for h in order}
    hack_t.append(got[True]); full_t.append(got[False])
    ratios.append(got[True] / got[False])
print(f"hack mode {statistics.median(hack_t):.3f} s, full screen {statistics.median(full_t):.3f} s "
      f"({seconds:.0f} s of the demo disc, saver + X server)")
print(f"hack/full-screen min {min(ratios):.2f} median {statistics.median(ratios):.2f} max {max(ratios):.2f}")
PY
