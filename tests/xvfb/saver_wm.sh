#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The saver window covers every pixel of the screen under any window manager:
# under one that keeps the desktop's full-screen state (a small EWMH manager)
# it asks for that state; under one that puts frames round windows and knows
# nothing of it (twm) it is override-redirect. Either way it stands at 0,0
# with the screen's size, nothing of the manager shows (all black), and a key
# ends it with 0.
set -euo pipefail
QMSMOV=$1
HERE=$(dirname "$0")
source "$HERE/common.bash"
WORK=$(mktemp -d)
wm=
trap '[ -z "$wm" ] || kill $wm 2>/dev/null || true; rm -rf "$WORK"' EXIT
export QMS_WINDIR="$WORK/windows" QMS_TRACE=host,win QMS_TRACE_FILE="$WORK/trace"
mkdir -p "$QMS_WINDIR"

# saver MANAGER: runs the saver under the manager; checks the window and the
# screen; leaves the window's id in $wid and its xwininfo in $info.
saver() {
  : > "$WORK/trace"
  "$QMSMOV" /s 2>"$WORK/err" &
  local pid=$!
  wait_trace "$WORK/trace" 'cursor hidden' || { echo "FAIL: $1: no saver window"; cat "$WORK/trace"; exit 1; }
  sleep 0.3
  wid=$(xdotool search --name '^qmsmov$' | head -1)
  [ -n "$wid" ] || { echo "FAIL: $1: no X window named qmsmov"; exit 1; }
  info=$(xwininfo -id "$wid")
  local x y w h
  x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  w=$(sed -n 's/.*Width: *//p' <<<"$info")
  h=$(sed -n 's/.*Height: *//p' <<<"$info")
  [ "$x $y $w $h" = "0 0 800 600" ] || { echo "FAIL: $1: the saver window is at $x,$y size ${w}x$h"; exit 1; }
  # Without a disc the notice starts to scroll only after a second: the
  # screen is all black until then.
  xwd -root -silent > "$WORK/screen.xwd"
  python3 - "$1" <<PY
import sys; sys.path.insert(0, "$HERE")
from xwd import Screenshot
shot = Screenshot("$WORK/screen.xwd")
assert (shot.width, shot.height) == (800, 600), (shot.width, shot.height)
lit = [(x, y) for y in range(shot.height) for x in range(shot.width) if shot.lit(x, y)]
if lit:
    sys.exit(f"FAIL: {sys.argv[1]}: {len(lit)} pixels are not black, such as {lit[:3]}")
PY
  xdotool key --clearmodifiers a
  wait_exit $pid
  [ "$STATUS" -eq 0 ] || { echo "FAIL: $1: exit status $STATUS"; cat "$WORK/err"; exit 1; }
}

# A manager that keeps the full-screen state: the window asks for it.
python3 "$HERE/ewmh_stub.py" > "$WORK/ewmh.out" &
wm=$!
wait_trace "$WORK/ewmh.out" '^ready' || { echo "FAIL: the EWMH manager did not start"; exit 1; }
saver ewmh
grep -q 'Override Redirect State: no' <<<"$info" || { echo "FAIL: ewmh: the window bypasses the manager"; exit 1; }
grep -q "^state $(printf '0x%x' "$wid") add _NET_WM_STATE_FULLSCREEN" "$WORK/ewmh.out" ||
  { echo "FAIL: ewmh: the window did not ask for the full-screen state:"; cat "$WORK/ewmh.out"; exit 1; }
kill $wm
wait $wm 2>/dev/null || true
wm=

# twm: the server's built-in font is the only one sure to be there.
printf 'TitleFont "fixed"\nResizeFont "fixed"\nMenuFont "fixed"\nIconFont "fixed"\nIconManagerFont "fixed"\n' > "$WORK/twmrc"
LC_ALL=C twm -f "$WORK/twmrc" >/dev/null 2>&1 &
wm=$!
sleep 0.5
kill -0 $wm || { echo "FAIL: twm did not start"; exit 1; }
saver twm
grep -q 'Override Redirect State: yes' <<<"$info" || { echo "FAIL: twm: the window is not override-redirect"; exit 1; }
echo ok
