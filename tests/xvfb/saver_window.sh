#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The saver on a real X display: a full-screen black window, no cursor,
# the keyboard taken, and a key press that ends it with status 0.
set -euo pipefail
source "$(dirname "$0")/common.bash"
script_start "$1" host,win,ime

"$QMSMOV" /s 2>"$WORK/err" &
pid=$!
wait_trace "$WORK/trace" 'cursor hidden' || true
grep -q 'full-screen window 800x600' "$WORK/trace" || { echo "FAIL: no full-screen window"; cat "$WORK/trace"; exit 1; }
grep -q 'cursor hidden' "$WORK/trace" || { echo "FAIL: the cursor stays visible"; exit 1; }
sleep 0.5  # let the server show the first frame

# The whole screen is black.
xwd -root -silent > "$WORK/screen.xwd"
python3 - <<PY
import sys; sys.path.insert(0, "$(dirname "$0")")
from xwd import Screenshot
shot = Screenshot("$WORK/screen.xwd")
assert (shot.width, shot.height) == (800, 600), (shot.width, shot.height)
for y in range(shot.height):
    for x in range(shot.width):
        if shot.lit(x, y):
            sys.exit(f"FAIL: pixel ({x},{y}) is not black")
PY

# A key press ends the saver with 0.
xdotool key --clearmodifiers a
wait_exit $pid 100
[ "$STATUS" -eq 0 ] || { echo "FAIL: exit status $STATUS"; cat "$WORK/err"; exit 1; }
grep -q 'PostQuitMessage 0' "$WORK/trace" || { echo "FAIL: the saver did not quit by itself"; exit 1; }
echo ok
