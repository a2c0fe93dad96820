#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The saver shell's own costs, under a real X server (run by bench/run.sh):
# 1. the share of a core that the no-disc notice and the open configure
#    dialog take, each with the X server's share while it runs, beside
#    `sleep`; 2. the time from the start to the first presented frame,
#    against an X client that connects and makes one round trip.
set -euo pipefail
QMSMOV=$1
python3 - "$QMSMOV" <<'PY'
import os, resource, subprocess, sys, tempfile, time

qmsmov = sys.argv[1]
seconds = float(os.environ.get('BENCH_SECONDS', '5'))

def child_cpu():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime

def cpu_of(argv, env=None, stop_after=None):
    before = child_cpu()
    p = subprocess.Popen(argv, env=env, stderr=subprocess.DEVNULL)
    if stop_after is not None:
        time.sleep(stop_after)
        p.terminate()
    p.wait()
    return child_cpu() - before

work = tempfile.mkdtemp()

def xserver_pid():
    # The X server of $DISPLAY: the one bench/xvfb.py names, or found by
    # its display number on its command line.
    if os.environ.get('BENCH_XVFB_PID'):
        return os.environ['BENCH_XVFB_PID']
    display = os.environ.get('DISPLAY', '')
    for pid in filter(str.isdigit, os.listdir('/proc')):
        try:
            argv = open(f'/proc/{pid}/cmdline', 'rb').read().split(b'\0')
        except OSError:
            continue
        if argv and os.path.basename(argv[0]).startswith(b'X') and display.encode() in argv:
            return pid
    return None

def process_cpu(pid):
    if pid is None:
        return 0.0
    fields = open(f'/proc/{pid}/stat').read().rsplit(')', 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf('SC_CLK_TCK')

def shares(argv, env):
    """CPU share of a core of `argv` and of the X server while it runs:
    a run of seconds+1 less a run of 1 s, so that start-up cancels; pairs
    of runs, the order alternating, min/median/max."""
    xpid = xserver_pid()
    def run(length):
        x0 = process_cpu(xpid)
        c = cpu_of(argv, env, stop_after=length)
        return c, process_cpu(xpid) - x0
    own, xs = [], []
    for i in range(pairs):
        if i % 2:
            short = run(1); long_ = run(seconds + 1)
        else:
            long_ = run(seconds + 1); short = run(1)
        own.append(max(long_[0] - short[0], 0.0) / seconds * 100)
        xs.append(max(long_[1] - short[1], 0.0) / seconds * 100)
    return sorted(own), sorted(xs), xpid is not None

def spread(v):
    return f"{v[0]:.2f} {v[len(v) // 2]:.2f} {v[-1]:.2f}"

pairs = int(os.environ.get('BENCH_PAIRS', '7'))
print(f"share of a core, % (min median max of {pairs} pairs of a {seconds + 1:.0f} s and a 1 s run):")
for what, argv, env in [
        ("no-disc notice (saver /s)", [qmsmov, '/s'], dict(os.environ, QMS_WINDIR=work + '/idle')),
        ("configure dialog (/c)", [qmsmov, '/c'], dict(os.environ, QMS_WINDIR=work + '/config')),
        ("sleep, for comparison", ['sleep', '3600'], None)]:
    own, xs, found = shares(argv, env)
    both = sorted(a + b for a, b in zip(own, xs))
    print(f"  {what:27} own {spread(own)}; X server {spread(xs) if found else 'not found'}; "
          f"together {spread(both)}", flush=True)

def first_frame_ms(run):
    trace = f"{work}/start{run}.trace"
    e = dict(os.environ, QMS_WINDIR=f"{work}/start{run}", QMS_TRACE='host', QMS_TRACE_FILE=trace)
    t0 = time.monotonic()
    p = subprocess.Popen([qmsmov, '/s'], env=e, stderr=subprocess.DEVNULL)
    while True:
        if os.path.exists(trace) and 'first frame presented' in open(trace).read():
            break
        if time.monotonic() - t0 > 10:
            break
        time.sleep(0.001)
    t = (time.monotonic() - t0) * 1000
    p.terminate()
    p.wait()
    return t

def x_roundtrip_ms():
    t0 = time.monotonic()
    subprocess.run(['xdotool', 'getdisplaygeometry'], stdout=subprocess.DEVNULL, check=True)
    return (time.monotonic() - t0) * 1000

frames = sorted(first_frame_ms(i) for i in range(5))
trips = sorted(x_roundtrip_ms() for _ in range(5))
print(f"start to first black frame: median {frames[2]:.1f} ms; an X client's start and round trip "
      f"{trips[2]:.1f} ms; ratio {frames[2] / trips[2]:.1f}")
PY
