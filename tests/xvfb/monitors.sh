#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The saver on X servers with several monitors, each layout on a server of
# its own: every monitor black, the movie centred on the primary one, a key
# ending the run. Xvfb puts its Xinerama heads at the same origin, so a
# smaller first head leaves part of the second one for the saver to cover on
# its own. Of two X screens without Xinerama only the default one is
# reachable: the movie plays there, uncovered by the saver's own black
# windows. RandR monitors made on one wide output ("screen", the primary
# output) in either order, the output on either one, or a monitor marked
# primary: the primary one is the one marked so, else the one that shows the
# primary output. The root is white, so that what is left uncovered shows.
set -euo pipefail
QMSMOV=$1
WORK=$(mktemp -d)
xvfb_pid=
trap '[ -n "$xvfb_pid" ] && kill $xvfb_pid 2>/dev/null; rm -rf "$WORK"' EXIT
source "$(dirname "$0")/../support/disc.bash"
source "$(dirname "$0")/common.bash"
test_disc "$WORK" "$WORK/windows" 1 BIG.MOV
export QMS_WINDIR="$WORK/windows" QMS_TRACE=host,movie

# layout | the primary monitor: WxH+X+Y, where the movie's 320x240 box is
# centred | RandR monitors made before the run ("NAME GEOMETRY OUTPUTS", ";"
# between them). -noreset: the server keeps them when xrandr disconnects.
left=1600/400x900/225+0+0 right=1600/400x900/225+1600+0
wide="-screen 0 3200x900x24 -noreset"
layouts=(
  "-screen 0 640x480x24 -screen 1 800x600x24 +xinerama|640x480+0+0|"
  "-screen 0 800x600x24 -screen 1 640x480x24 +xinerama|800x600+0+0|"
  "-screen 0 800x600x24 -screen 1 640x480x24|800x600+0+0|"
  "$wide|1600x900+0+0|LEFT $left screen;RIGHT $right none"
  "$wide|1600x900+0+0|RIGHT $right none;LEFT $left screen"
  "$wide|1600x900+1600+0|LEFT $left none;RIGHT $right screen"
  "$wide|1600x900+1600+0|LEFT $left screen;*RIGHT $right none"
)
for row in "${layouts[@]}"; do
  layout=${row%%|*}
  rest=${row#*|}
  primary=${rest%%|*}
  monitors=${rest#*|}
  head=${primary%%+*}
  # shellcheck disable=SC2086
  Xvfb -displayfd 3 $layout -wr -nolisten tcp 3>"$WORK/display" >/dev/null 2>&1 &
  xvfb_pid=$!
  wait_until 200 test -s "$WORK/display" || true
  export DISPLAY=":$(tr -dc '0-9' < "$WORK/display")"
  if [ -n "$monitors" ]; then
    IFS=';' read -ra made <<<"$monitors"
    for monitor in "${made[@]}"; do
      # shellcheck disable=SC2086
      xrandr --setmonitor $monitor >/dev/null
    done
    xrandr --output screen --primary
    [ "$(xrandr --listmonitors | head -1)" = "Monitors: ${#made[@]}" ] ||
      { echo "FAIL [$monitors]: the monitors were not made"; xrandr --listmonitors; exit 1; }
  fi
  layout="$layout${monitors:+ $monitors}"
  export QMS_TRACE_FILE="$WORK/trace"
  rm -f "$WORK/trace"
  "$QMSMOV" /s 2>"$WORK/err" &
  pid=$!
  wait_trace "$WORK/trace" 'draws movie' || { echo "FAIL [$layout]: no movie"; cat "$WORK/trace"; exit 1; }
  grep -q "full-screen window $head" "$WORK/trace" ||
    { echo "FAIL [$layout]: the saver's screen is not the first head ($head)"; grep host: "$WORK/trace"; exit 1; }
  sleep 0.5
  xwd -root -silent > "$WORK/screen.xwd"
  python3 - "$WORK/screen.xwd" "$primary" "$layout" <<PY
import sys; sys.path.insert(0, "$(dirname "$0")")
from xwd import Screenshot
shot = Screenshot(sys.argv[1])
size, x, y = sys.argv[2].split('+')
w, h = map(int, size.split('x'))
x, y = int(x), int(y)
box = (x + (w - 320) // 2, y + (h - 240) // 2, x + (w + 320) // 2, y + (h + 240) // 2)
samples = [(x, y) for y in range(box[1], box[3], 4) for x in range(box[0], box[2], 4)]
inside = sum(shot.lit(x, y) for x, y in samples)
outside = [(x, y) for y in range(0, shot.height, 4) for x in range(0, shot.width, 4)
           if not (box[0] <= x < box[2] and box[1] <= y < box[3]) and shot.lit(x, y)]
if inside < len(samples) * 0.5:
    sys.exit(f"FAIL [{sys.argv[3]}]: the movie's box {box} is mostly dark ({inside} of {len(samples)} lit)")
if outside:
    sys.exit(f"FAIL [{sys.argv[3]}]: {len(outside)} lit pixels outside the box {box}, e.g. {outside[:3]}")
PY
  xdotool key --clearmodifiers a
  wait_exit $pid
  [ "$STATUS" -eq 0 ] || { echo "FAIL [$layout]: exit status $STATUS"; cat "$WORK/err"; exit 1; }
  kill $xvfb_pid
  wait $xvfb_pid 2>/dev/null || true
  xvfb_pid=
  rm -f "$WORK/display"
done
echo ok
