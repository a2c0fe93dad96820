#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A movie playing on a real X display: its frame fills its box in the
# middle of the screen, black everywhere else; a key ends the saver with 0.
set -euo pipefail
source "$(dirname "$0")/common.bash"
script_start "$1" host,movie BIG.MOV

"$QMSMOV" /s 2>"$WORK/err" &
pid=$!
wait_trace "$WORK/trace" 'draws movie' || true
sleep 0.5
xwd -root -silent > "$WORK/screen.xwd"
python3 - <<PY
import sys; sys.path.insert(0, "$(dirname "$0")")
from xwd import Screenshot
shot = Screenshot("$WORK/screen.xwd")
box = (240, 180, 560, 420)  # 320x240 centred on 800x600
samples = [(x, y) for y in range(box[1], box[3], 4) for x in range(box[0], box[2], 4)]
inside = sum(shot.lit(x, y) for x, y in samples)
outside = [(x, y) for y in range(0, shot.height, 8) for x in range(0, shot.width, 8)
           if not (box[0] <= x < box[2] and box[1] <= y < box[3]) and shot.lit(x, y)]
if inside < len(samples) * 0.5:
    sys.exit(f"FAIL: the movie's box is mostly dark ({inside} of {len(samples)} lit)")
if outside:
    sys.exit(f"FAIL: lit pixels outside the box, e.g. {outside[:3]}")
PY
xdotool key --clearmodifiers a
wait_exit $pid 200
[ "$STATUS" -eq 0 ] || { echo "FAIL: exit status $STATUS"; cat "$WORK/err"; exit 1; }
echo ok
