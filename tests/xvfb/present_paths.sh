#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window shows the same pixels whichever way they reach the X server:
# through shared memory without waiting (a local server), or through SDL's
# surface (a server without MIT-SHM, as across a network). The configure
# dialog at rest, at scale 1 and 2, is read off each screen and compared.
set -euo pipefail
QMSMOV=$1
WORK=$(mktemp -d)
OWN_SERVER=
pid=
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; [ -n "$OWN_SERVER" ] && kill $OWN_SERVER 2>/dev/null; rm -rf "$WORK"' EXIT
source "$(dirname "$0")/common.bash"
export QMS_WINDIR="$WORK/windows" QMS_TRACE=host QMS_TRACE_FILE="$WORK/trace"

# shot NAME SCALE XVFB-ARGS...: the dialog's screen on a server of its own.
shot() {
  local name=$1 scale=$2
  shift 2
  own_server 800x600 "$@"
  : >"$WORK/trace"
  QMS_SCALE=$scale "$QMSMOV" /c 2>"$WORK/err" &
  pid=$!
  wait_trace "$WORK/trace" 'host: window [0-9]+x[0-9]+ at' || { echo "FAIL: no window"; cat "$WORK/trace"; exit 1; }
  sleep 0.5
  xwd -root -silent >"$WORK/$name.xwd"
  kill $pid
  wait $pid 2>/dev/null || true
  pid=
  kill $OWN_SERVER
  wait $OWN_SERVER 2>/dev/null || true
  OWN_SERVER=
  cp "$WORK/trace" "$WORK/$name.trace"
}

for scale in 1 2; do
  shot shm$scale $scale
  shot plain$scale $scale -extension MIT-SHM
  grep -q 'shown through shared memory without waiting' "$WORK/shm$scale.trace" ||
    { echo "FAIL: the local server's window was not shown through shared memory"; cat "$WORK/shm$scale.trace"; exit 1; }
  grep -q "no shared memory with the X server: shown through SDL's surface" "$WORK/plain$scale.trace" ||
    { echo "FAIL: without MIT-SHM the window was not shown through SDL's surface"; cat "$WORK/plain$scale.trace"; exit 1; }
  python3 - "$WORK/shm$scale.xwd" "$WORK/plain$scale.xwd" <<PY
import sys; sys.path.insert(0, "$(dirname "$0")")
from xwd import Screenshot
a, b = Screenshot(sys.argv[1]), Screenshot(sys.argv[2])
lit = sum(a.lit(x, y) for y in range(0, a.height, 4) for x in range(0, a.width, 4))
if lit < 1000:
    sys.exit(f"FAIL: scale $scale: the dialog is not on the screen ({lit} samples lit)")
diff = [(x, y) for y in range(a.height) for x in range(a.width) if a.rgb(x, y) != b.rgb(x, y)]
if diff:
    sys.exit(f"FAIL: scale $scale: {len(diff)} pixels differ between the two paths, e.g. {diff[:3]}")
PY
done
echo ok
