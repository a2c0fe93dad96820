#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The saver's window changes size under a playing movie (another program
# resizes it, and gives it back its size): the saver draws on through the
# window's new surfaces, shows the movie again once the window covers the
# screen and goes on playing it there, and a key ends it with 0.
set -euo pipefail
source "$(dirname "$0")/common.bash"
script_start "$1" host,movie TEN.MOV

"$QMSMOV" /s 2>"$WORK/err" &
pid=$!
wait_trace "$WORK/trace" 'draws movie' || { echo "FAIL: no movie drawn"; cat "$WORK/err"; exit 1; }
window=$(xdotool search --pid "$pid" --onlyvisible --name '^qmsmov$' | head -n 1)
[ -n "$window" ] || { echo "FAIL: the saver's window is not found"; exit 1; }
for size in "500 400" "800 600" "640 480" "800 600"; do
  # shellcheck disable=SC2086
  xdotool windowsize "$window" $size
  sleep 0.3
  process_ended "$pid" && { echo "FAIL: the saver ended when its window became $size"; cat "$WORK/err"; exit 1; }
done
sleep 0.3
xwd -root -silent > "$WORK/one.xwd"
sleep 1.2  # the movie shows a frame a second
xwd -root -silent > "$WORK/two.xwd"
python3 - <<PY
import sys; sys.path.insert(0, "$(dirname "$0")")
from xwd import Screenshot
one, two = Screenshot("$WORK/one.xwd"), Screenshot("$WORK/two.xwd")
box = (320, 240, 480, 360)  # 160x120 centred on 800x600
samples = [(x, y) for y in range(box[1], box[3], 4) for x in range(box[0], box[2], 4)]
inside = sum(two.lit(x, y) for x, y in samples)
if inside < len(samples) * 0.5:
    sys.exit(f"FAIL: after the resizes the movie's box is mostly dark ({inside} of {len(samples)} lit)")
if all(one.rgb(x, y) == two.rgb(x, y) for x, y in samples):
    sys.exit("FAIL: after the resizes the movie stands still on the screen")
PY
xdotool key --clearmodifiers a
wait_exit $pid 200
[ "$STATUS" -eq 0 ] || { echo "FAIL: exit status $STATUS"; cat "$WORK/err"; exit 1; }
echo ok
