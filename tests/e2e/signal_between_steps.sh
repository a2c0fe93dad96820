#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A signal that comes while the script runs steps that make no input (here
# a long run of snapshots) ends the run at the next step, as it does between
# input steps; the script does not run on to its end. After its clean-ups
# the program ends by that same signal, as a daemon expects of its hack (a
# shell sees 128 + N); an exit with status 128 + N is not the same.
source "$(dirname "$0")/lib.sh"

script="$WORK/snaps.script"
for _ in $(seq 1000); do echo "snap $WORK/shot.png"; done > "$script"

# ended SIGNAL NAME: runs the program, sends SIGNAL once it snaps, and prints
# how it ended: "signal N" or "status N".
ended() {
  python3 - "$QMSMOV" "$1" "$WORK/$2.trace" "$WORK/$2.err" <<'PY'
import os, signal, subprocess, sys, time
qmsmov, name, trace, err = sys.argv[1:]
env = dict(os.environ, QMS_TRACE="host", QMS_TRACE_FILE=trace)
with open(err, "w") as e:
    p = subprocess.Popen([qmsmov, "/s"], env=env, stderr=e)
for _ in range(400):
    if os.path.exists(trace) and "host: snap" in open(trace, errors="replace").read():
        break
    time.sleep(0.05)
p.send_signal(getattr(signal, name))
try:
    rc = p.wait(timeout=60)
except subprocess.TimeoutExpired:
    p.kill()
    rc = p.wait()
print(f"signal {-rc}" if rc < 0 else f"status {rc}")
PY
}

# signal | its number
for row in "SIGTERM|15" "SIGINT|2" "SIGHUP|1"; do
  IFS='|' read -r sig n <<<"$row"
  export QMS_SCRIPT="$script"
  how=$(ended "$sig" "$sig")
  [ "$how" = "signal $n" ] || fail "$sig among snapshots: ended by $how, expected signal $n"
  expect_trace "$sig" "host: shutdown on signal $n\$" "$sig: the signal is taken"
  expect_trace "$sig" "host: exit $((128 + n))\$" "$sig: the program's entry returned first"
  snaps=$(grep -c 'host: snap' "$WORK/$sig.trace" || true)
  [ "$snaps" -lt 1000 ] || fail "$sig: all $snaps snapshots ran after the signal"
done

# What a shell sees of it.
set +e
QMS_SCRIPT="$script" QMS_TRACE=host QMS_TRACE_FILE="$WORK/shell.trace" "$QMSMOV" /s 2>"$WORK/shell.err" &
pid=$!
for _ in $(seq 1 400); do
  grep -q 'host: snap' "$WORK/shell.trace" 2>/dev/null && break
  sleep 0.05
done
kill -TERM $pid
wait $pid
STATUS=$?
set -e
expect_status 143 "SIGTERM, as a shell sees it" shell

finish
