#!/usr/bin/env bash
# The saver shell's own costs, under a real X server (run by bench/run.sh):
# 1. CPU time per second of a saver that only waits, against `sleep` of the
#    same length; 2. the time from the start to the first presented frame,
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
env = dict(os.environ, QMS_WINDIR=work + '/idle')
# The waiting alone: a long run less a short one, so the start-up cost cancels.
saver = cpu_of([qmsmov, '/s'], env, stop_after=seconds + 1) - cpu_of([qmsmov, '/s'], env, stop_after=1)
sleeper = cpu_of(['sleep', str(seconds + 1)]) - cpu_of(['sleep', '1'])
saver, sleeper = max(saver, 0.0), max(sleeper, 0.0)
print(f"idle loop: saver {1000 * saver / seconds:.2f} ms CPU per second of waiting, "
      f"sleep {1000 * sleeper / seconds:.2f} ms; ratio {saver / max(sleeper, 1e-3):.1f} "
      f"(saver at {100 * saver / seconds:.3f}% of a core)")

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
