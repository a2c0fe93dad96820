#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The configure dialog on a high-density screen: with the desktop's X
# resources saying Xft.dpi 192, on a 1600x1200 screen, the dialog's window
# is twice the dialog's size at twice its place, each of its pixels a 2x2
# square of what it shows at scale 1 (QMS_SCALE=1 over the same resources);
# a click at twice a control's point hits it (the protection box turns on),
# a drag on the caption moves the window by the drag, a click on the
# set-password button where it then stands opens that dialog in a window
# twice the size of both (and F1 there the help window, likewise), and a click on OK ends the dialog with the
# setting saved.
set -euo pipefail
QMSMOV=$1
HERE=$(dirname "$0")
source "$HERE/common.bash"
WORK=$(mktemp -d)
OWN_SERVER=
trap '[ -n "$OWN_SERVER" ] && kill $OWN_SERVER 2>/dev/null; rm -rf "$WORK"' EXIT
own_server 1600x1200
export QMS_WINDIR="$WORK/windows" QMS_TRACE=host,win,dialog,help QMS_TRACE_FILE="$WORK/trace"
CAPTION='Quellmoor Saver[Movie]の設定'
CONFIG="$(dirname "$QMSMOV")/qmsmov-config"
echo 'Xft.dpi: 192' | xrdb -nocpp -merge
xrdb -query | grep -q 'Xft.dpi:.192' || { echo "FAIL: xrdb did not set Xft.dpi"; exit 1; }

rect() {  # the rectangle of the n-th window of a class in the trace
  grep -E "win: CreateWindowEx 0x[0-9A-F]+ class \"$1\"" "$WORK/trace" | sed -n "${2}p" |
    sed -E 's/.*\((-?[0-9]+),(-?[0-9]+)\)-\((-?[0-9]+),(-?[0-9]+)\)$/\1 \2 \3 \4/'
}
window() {  # the program's window: X, Y, WIDTH, HEIGHT
  local wid info
  wid=$(xwininfo -root -tree | grep -F "\"$CAPTION\": (\"qmsmov\"" | awk '{print $1}' | head -1)
  [ -n "$wid" ] || { echo "FAIL: no X window titled $CAPTION"; cat "$WORK/trace"; exit 1; }
  info=$(xwininfo -id "$wid")
  X=$(sed -nE 's/.*Absolute upper-left X: +(-?[0-9]+).*/\1/p' <<<"$info")
  Y=$(sed -nE 's/.*Absolute upper-left Y: +(-?[0-9]+).*/\1/p' <<<"$info")
  WIDTH=$(sed -nE 's/.*Width: +([0-9]+).*/\1/p' <<<"$info")
  HEIGHT=$(sed -nE 's/.*Height: +([0-9]+).*/\1/p' <<<"$info")
}
standing_at() { window; [ "$X" -eq "$1" ] && [ "$Y" -eq "$2" ]; }
start() {
  rm -f "$WORK/trace"
  "$QMSMOV" /c 2>"$WORK/err" &
  pid=$!
  wait_trace "$WORK/trace" 'host: window [0-9]+x[0-9]+ at' || { echo "FAIL: no window"; cat "$WORK/trace"; exit 1; }
  sleep 0.5  # let the server show the first frame
  read -r dl dt dr db < <(rect '#32770' 1)
  [ -n "${db:-}" ] || { echo "FAIL: no dialog in the trace"; cat "$WORK/trace"; exit 1; }
  window
}

# Scale 1 asked for over the desktop's 2: the dialog as ever, the picture to
# compare with.
QMS_SCALE=1 start
! grep -q 'at scale' "$WORK/trace" || { echo "FAIL: scaled under QMS_SCALE=1"; grep 'at scale' "$WORK/trace"; exit 1; }
[ "$WIDTH" -eq $((dr - dl)) ] && [ "$HEIGHT" -eq $((db - dt)) ] && [ "$X" -eq "$dl" ] && [ "$Y" -eq "$dt" ] ||
  { echo "FAIL: at scale 1 the window is ${WIDTH}x${HEIGHT}+$X+$Y, the dialog ($dl,$dt)-($dr,$db)"; exit 1; }
xwd -root -silent > "$WORK/plain.xwd"
plain="$X $Y $WIDTH $HEIGHT"
xdotool key --clearmodifiers Escape
wait_exit $pid

start
grep -q "host: the dialogs' window at scale 2 (Xft.dpi), a screen of 800x600" "$WORK/trace" ||
  { echo "FAIL: no scale 2 from Xft.dpi"; grep host: "$WORK/trace"; exit 1; }
[ "$WIDTH" -eq $((2 * (dr - dl))) ] && [ "$HEIGHT" -eq $((2 * (db - dt))) ] && [ "$X" -eq $((2 * dl)) ] &&
  [ "$Y" -eq $((2 * dt)) ] ||
  { echo "FAIL: at scale 2 the window is ${WIDTH}x${HEIGHT}+$X+$Y, the dialog ($dl,$dt)-($dr,$db)"; exit 1; }
echo "scale 2: dialog $((dr - dl))x$((db - dt)) at $dl,$dt; window ${WIDTH}x${HEIGHT} at $X,$Y"
xwd -root -silent > "$WORK/scaled.xwd"
python3 - "$WORK/plain.xwd" "$WORK/scaled.xwd" $plain "$X $Y $WIDTH $HEIGHT" <<PY
import sys
sys.path.insert(0, "$HERE")
from xwd import Screenshot
plain, scaled = Screenshot(sys.argv[1]), Screenshot(sys.argv[2])
px, py, pw, ph = map(int, sys.argv[3:7])
sx, sy, sw, sh = map(int, sys.argv[7].split())
assert (sw, sh) == (2 * pw, 2 * ph), (sw, sh, pw, ph)
colours = set()
for y in range(ph):
    for x in range(pw):
        want = plain.rgb(px + x, py + y)
        colours.add(want)
        got = [scaled.rgb(sx + 2 * x + i, sy + 2 * y + j) for i in (0, 1) for j in (0, 1)]
        if got != [want] * 4:
            sys.exit(f'FAIL: the pixel {x},{y} of the dialog is {want}, at scale 2 {got}')
if len(colours) < 4:
    sys.exit(f'FAIL: the dialog shows only {sorted(colours)}')
print(f'{pw * ph} pixels of the dialog each a 2x2 square, {len(colours)} colours')
PY

# The protection box, clicked at twice its centre.
read -r cl ct cr cb < <(rect button 3)
read -r ol ot or ob < <(rect button 1)
xdotool mousemove $((cl + cr)) $((ct + cb)) click 1
sleep 0.3
# The caption dragged by 60,84 (in the screen's pixels), in steps.
xdotool mousemove $((dl + dr)) $((2 * dt + 20)) mousedown 1
for _ in 1 2 3 4; do
  xdotool mousemove_relative 15 21
  sleep 0.05
done
xdotool mouseup 1
wait_until 60 standing_at $((X + 60)) $((Y + 84)) ||
  { echo "FAIL: after the drag the window stands at $X,$Y, not $((2 * dl + 60)),$((2 * dt + 84))"; exit 1; }
# The set-password button where it stands now: the window grows round both
# dialogs, still at scale 2.
sleep 0.6
read -r pl pt pr pb < <(rect button 4)
xdotool mousemove $((X + pl + pr - 2 * dl)) $((Y + pt + pb - 2 * dt)) click 1
wait_trace "$WORK/trace" 'DialogBox 2000 owner' || { echo "FAIL: no set-password dialog"; tail "$WORK/trace"; exit 1; }
sleep 0.5
read -r sl st sr sb < <(rect '#32770' 2)
l=$((sl < dl ? sl : dl)) t=$((st < dt ? st : dt)) r=$((sr > dr ? sr : dr)) b=$((sb > db ? sb : db))
grep -q "host: window $((2 * (r - l)))x$((2 * (b - t))) at .* \"パスワードの設定\"" "$WORK/trace" ||
  { echo "FAIL: the window is not twice the two dialogs' ($l,$t)-($r,$b):"; grep 'host: window' "$WORK/trace"; exit 1; }
# F1 there: the help window joins them, at scale 2 too.
xdotool key --clearmodifiers F1
wait_trace "$WORK/trace" 'help: help window 0x[0-9A-F]{4}: "' || { echo "FAIL: no help window"; tail "$WORK/trace"; exit 1; }
sleep 0.3
read -r hl ht hr hb < <(rect WindowsHelp 1)
l=$((hl < l ? hl : l)) t=$((ht < t ? ht : t)) r=$((hr > r ? hr : r)) b=$((hb > b ? hb : b))
grep -q "host: window $((2 * (r - l)))x$((2 * (b - t))) at " "$WORK/trace" ||
  { echo "FAIL: the window is not twice the three windows' ($l,$t)-($r,$b):"; grep 'host: window' "$WORK/trace"; exit 1; }
xdotool key --clearmodifiers Escape
sleep 0.3
xdotool key --clearmodifiers Escape
wait_trace "$WORK/trace" 'DialogBox 2000 result' || { echo "FAIL: the set-password dialog did not close"; exit 1; }
# The window shrinks back round the configure dialog (the help window may
# have pushed it inside the screen); OK where it stands then.
last_size() { [ "$(grep 'host: window ' "$WORK/trace" | tail -1 | awk '{print $4}')" = "$1" ]; }
wait_until 60 last_size "$((2 * (dr - dl)))x$((2 * (db - dt)))" ||
  { echo "FAIL: the window did not shrink back:"; grep 'host: window' "$WORK/trace"; exit 1; }
sleep 0.3
window
xdotool mousemove $((X + ol + or - 2 * dl)) $((Y + ot + ob - 2 * dt)) click 1
wait_exit $pid
[ "$STATUS" -eq 1 ] || { echo "FAIL: exit status $STATUS, expected 1 (OK)"; cat "$WORK/err"; tail -20 "$WORK/trace"; exit 1; }
grep -q 'DialogBox 2003 result 1' "$WORK/trace" || { echo "FAIL: the dialog did not end by OK"; exit 1; }
"$CONFIG" --windir "$QMS_WINDIR" show | grep -qx 'protection on' ||
  { echo "FAIL: the protection box did not turn on:"; "$CONFIG" --windir "$QMS_WINDIR" show; exit 1; }
echo ok
