#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# On a real display the tick count is the milliseconds since the system
# started (the boot clock, as /proc/uptime shows it) modulo 2^32, not since
# the program started; the trace's TICKS are that count.
set -euo pipefail
source "$(dirname "$0")/common.bash"
script_start "$1" host

before=$(cut -d' ' -f1 /proc/uptime)
"$QMSMOV" /s 2>"$WORK/err" &
pid=$!
wait_trace "$WORK/trace" 'keyboard and mouse' || true
after=$(cut -d' ' -f1 /proc/uptime)
xdotool key --clearmodifiers a
wait_exit $pid 200
[ "$STATUS" -eq 0 ] || { echo "FAIL: exit status $STATUS"; cat "$WORK/err"; exit 1; }
python3 - "$before" "$after" "$WORK/trace" <<'PY'
import sys
before, after, path = float(sys.argv[1]), float(sys.argv[2]), sys.argv[3]
ticks = int(open(path).readline().split()[0])
# /proc/uptime shows hundredths of a second: allow 20 ms either side.
low, high = (int(before * 1000) - 20) % 2**32, (int(after * 1000) + 20) % 2**32
ok = low <= ticks <= high if low <= high else ticks >= low or ticks <= high
if not ok:
    sys.exit(f"FAIL: the first trace line's tick count {ticks} is not the uptime ({low} to {high} ms)")
PY
echo ok
