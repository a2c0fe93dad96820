#!/usr/bin/env bash
# Under a window manager that puts frames round windows and knows nothing of
# the desktop's full-screen state (twm), the saver window still covers every
# pixel of the screen: no frame, no title bar, nothing moved, all black. A
# key ends it with 0.
set -euo pipefail
QMSMOV=$1
source "$(dirname "$0")/common.bash"
WORK=$(mktemp -d)
wm=
trap '[ -z "$wm" ] || kill $wm 2>/dev/null || true; rm -rf "$WORK"' EXIT
export QMS_WINDIR="$WORK/windows" QMS_TRACE=host,win QMS_TRACE_FILE="$WORK/trace"
mkdir -p "$QMS_WINDIR"
# The server's built-in font is the only one sure to be there.
printf 'TitleFont "fixed"\nResizeFont "fixed"\nMenuFont "fixed"\nIconFont "fixed"\nIconManagerFont "fixed"\n' > "$WORK/twmrc"
LC_ALL=C twm -f "$WORK/twmrc" >/dev/null 2>&1 &
wm=$!
sleep 0.5
kill -0 $wm || { echo "FAIL: twm did not start"; exit 1; }

# Without a disc the notice starts to scroll only after a second: the screen
# is all black until then.
"$QMSMOV" /s 2>"$WORK/err" &
saver=$!
wait_trace "$WORK/trace" 'cursor hidden' || { echo "FAIL: no saver window"; cat "$WORK/trace"; exit 1; }
sleep 0.3
wid=$(xdotool search --name '^qmsmov$' | head -1)
[ -n "$wid" ] || { echo "FAIL: no X window named qmsmov"; exit 1; }
info=$(xwininfo -id "$wid")
x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
w=$(sed -n 's/.*Width: *//p' <<<"$info")
h=$(sed -n 's/.*Height: *//p' <<<"$info")
[ "$x $y $w $h" = "0 0 800 600" ] || { echo "FAIL: the saver window is at $x,$y size ${w}x$h, not the whole screen"; exit 1; }
# This manager does not keep the full-screen state: the window is left to no manager.
grep -q 'Override Redirect State: yes' <<<"$info" || { echo "FAIL: the window is not override-redirect"; exit 1; }
# Nothing of the window manager stands over it or beside it.
xwd -root -silent > "$WORK/screen.xwd"
python3 - <<PY
import sys; sys.path.insert(0, "$(dirname "$0")")
from xwd import Screenshot
shot = Screenshot("$WORK/screen.xwd")
assert (shot.width, shot.height) == (800, 600), (shot.width, shot.height)
lit = [(x, y) for y in range(shot.height) for x in range(shot.width) if shot.lit(x, y)]
if lit:
    sys.exit(f"FAIL: {len(lit)} pixels are not black, such as {lit[:3]}")
PY

xdotool key --clearmodifiers a
wait_exit $saver
[ "$STATUS" -eq 0 ] || { echo "FAIL: exit status $STATUS"; cat "$WORK/err"; exit 1; }
echo ok
