#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The configure dialog on a real X display: a window of the desktop exactly
# the dialog's size and place, titled with its caption and without a frame of
# the desktop's (the dialog draws its own caption band, in the active colour),
# no grey desktop round it; a click opens the placement list, the arrow keys
# pick "ダブルサイズ", Enter takes it and Enter again presses OK; the program
# ends with 1 and control.ini holds the new placement. Then, with no window
# manager and under twm: a drag on the caption moves the window, and the
# set-password dialog opens above the configure dialog inside the screen.
set -euo pipefail
QMSMOV=$1
HERE=$(dirname "$0")
source "$HERE/common.bash"
WORK=$(mktemp -d)
wm= run=
trap '[ -n "$wm" ] && kill $wm 2>/dev/null; rm -rf "$WORK"' EXIT
export QMS_WINDIR="$WORK/windows" QMS_TRACE=host,win,dialog QMS_TRACE_FILE="$WORK/trace"
INI="$QMS_WINDIR/control.ini"
CAPTION='Quellmoor Saver[Movie]の設定'

rect() {  # the rectangle of the n-th window of a class in the trace
  grep -E "win: CreateWindowEx 0x[0-9A-F]+ class \"$1\"" "$WORK/trace" | sed -n "${2}p" |
    sed -E 's/.*\((-?[0-9]+),(-?[0-9]+)\)-\((-?[0-9]+),(-?[0-9]+)\)$/\1 \2 \3 \4/'
}
# The program's window on the screen: its id by its title, then X, Y, WIDTH,
# HEIGHT and its properties.
window() {
  wid=$(xwininfo -root -tree | grep -F "\"$1\": (\"qmsmov\"" | awk '{print $1}' | head -1)
  [ -n "$wid" ] || { echo "FAIL: no X window titled $1"; xwininfo -root -tree; cat "$WORK/trace"; exit 1; }
  info=$(xwininfo -id "$wid")
  X=$(sed -nE 's/.*Absolute upper-left X: +(-?[0-9]+).*/\1/p' <<<"$info")
  Y=$(sed -nE 's/.*Absolute upper-left Y: +(-?[0-9]+).*/\1/p' <<<"$info")
  WIDTH=$(sed -nE 's/.*Width: +([0-9]+).*/\1/p' <<<"$info")
  HEIGHT=$(sed -nE 's/.*Height: +([0-9]+).*/\1/p' <<<"$info")
  # (SDL writes the title into WM_NAME in UTF-8, typed STRING.)
  props=$(LC_ALL=C.UTF-8 xprop -id "$wid" -f WM_NAME 8u WM_NAME _NET_WM_NAME _MOTIF_WM_HINTS)
  parent=$(xwininfo -children -id "$wid" | sed -nE 's/.*Parent window id: (0x[0-9a-f]+).*/\1/p')
}
# near A B: A within 2 pixels of B (twm puts a border of 2 round a window).
near() { [ $(($1 - $2)) -le 2 ] && [ $(($2 - $1)) -le 2 ]; }
# standing_at TITLE X Y: the window so titled stands near X, Y now (a loaded
# machine may take a while to deliver a drag's last motion).
standing_at() { window "$1"; near "$X" "$2" && near "$Y" "$3"; }
# The window holds the dialog's rectangle L T R B (screen coordinates) moved
# by DX DY: its size exactly, its place within the manager's border.
holds() {
  local l=$1 t=$2 r=$3 b=$4 dx=$5 dy=$6
  [ "$WIDTH" -eq $((r - l)) ] && [ "$HEIGHT" -eq $((b - t)) ] && near "$X" $((l + dx)) && near "$Y" $((t + dy)) ||
    { echo "FAIL${run:+ [$run]}: window ${WIDTH}x${HEIGHT}+$X+$Y, not the dialog's ($l,$t)-($r,$b) moved by $dx,$dy"; exit 1; }
  grep -qF "WM_NAME(STRING) = \"$title\"" <<<"$props" && grep -qF "_NET_WM_NAME(UTF8_STRING) = \"$title\"" <<<"$props" ||
    { echo "FAIL${run:+ [$run]}: title: $props"; exit 1; }
  # No frame round it: the window stands on the root, and a manager is told
  # to put no decorations round it (flags 2: decorations given; decorations
  # 0) or, one that would not listen (twm), passed by (override-redirect).
  [ "$parent" = "$(xwininfo -root | sed -nE 's/.*Window id: (0x[0-9a-f]+).*/\1/p')" ] ||
    { echo "FAIL${run:+ [$run]}: the window is framed ($parent)"; exit 1; }
  if [ -n "$wm" ]; then
    grep -qE '_MOTIF_WM_HINTS\(_MOTIF_WM_HINTS\) = 0x2, 0x0, 0x0' <<<"$props" ||
      grep -q 'Override Redirect State: yes' <<<"$info" ||
      { echo "FAIL${run:+ [$run]}: the window manager may frame it: $props"; echo "$info"; exit 1; }
  fi
}

"$QMSMOV" /c 2>"$WORK/err" &
pid=$!
wait_trace "$WORK/trace" 'host: window [0-9]+x[0-9]+ at' || { echo "FAIL: no window"; cat "$WORK/trace"; exit 1; }
grep -q 'DialogBox 2003' "$WORK/trace" || { echo "FAIL: no configure dialog"; cat "$WORK/trace"; exit 1; }
sleep 0.5  # let the server show the first frame

# The dialog's and the placement list's rectangles from the trace (the
# dialog's first window is its frame); the window shows the dialog alone.
read -r dl dt dr db < <(rect '#32770' 1)
read -r pl pt pr pb < <(rect combobox 2)  # the placement list, second in the template
[ -n "${db:-}" ] && [ -n "${pb:-}" ] || { echo "FAIL: no rectangles in the trace"; cat "$WORK/trace"; exit 1; }
title=$CAPTION
window "$CAPTION"
holds "$dl" "$dt" "$dr" "$db" 0 0
xwd -root -silent > "$WORK/screen.xwd"
python3 - "$WORK/screen.xwd" "$dl" "$dt" "$dr" "$db" <<PY
import sys
sys.path.insert(0, "$HERE")
from xwd import Screenshot
shot = Screenshot(sys.argv[1])
l, t, r, b = map(int, sys.argv[2:])
assert (shot.width, shot.height) == (800, 600), (shot.width, shot.height)
# Down the column near the right edge: the frame's two black lines, the
# caption band in dark blue, a black line, the white client area.
column = [shot.rgb(r - 8, y) for y in range(t, t + 40)]
lines = [i for i, c in enumerate(column) if c == '000000']
if len(lines) < 3:
    sys.exit(f'FAIL: no caption band at x={r - 8} from y={t}: {column}')
band = column[lines[1] + 1:lines[2]]
if len(band) < 15 or set(band) != {'000080'}:
    sys.exit(f'FAIL: caption band {band}')
if column[lines[2] + 1] != 'ffffff':
    sys.exit(f'FAIL: no white client area under the caption: {column}')
# No desktop of the program's own round it.
for x, y in ((l - 3, (t + b) // 2), (r + 2, (t + b) // 2), ((l + r) // 2, b + 2), (799, 599)):
    if shot.rgb(x, y) == 'c0c0c0':
        sys.exit(f'FAIL: ({x},{y}) is the desktop grey')
PY

# Click the placement list's field (its top part: the rectangle includes the
# dropped list) to open it, pick the third item by keys, take it, press OK.
xdotool mousemove $(((pl + pr) / 2)) $((pt + 8)) click 1
sleep 0.3
xdotool key --clearmodifiers Down Down Return
sleep 0.3
xdotool key --clearmodifiers Return

wait_exit $pid
[ "$STATUS" -eq 1 ] || { echo "FAIL: exit status $STATUS, expected 1"; cat "$WORK/err"; tail -20 "$WORK/trace"; exit 1; }
grep -q 'DialogBox 2003 result 1' "$WORK/trace" || { echo "FAIL: the dialog did not end by OK"; exit 1; }
# 表示位置=2 in code page 932, on a line of its own.
od -An -tx1 -v "$INI" | tr -s ' \n' ' ' | grep -q ' 0a 95 5c 8e a6 88 ca 92 75 3d 32 0d 0a' ||
  { echo "FAIL: control.ini has no placement 2:"; od -c "$INI"; exit 1; }

# A drag on the caption moves the window; the set-password dialog (the
# protection box on by Alt+R, its button by Alt+S) then opens above the
# configure dialog, inside the screen, the window fitted round both.
moved() {
  run=$1  # named in the failures of holds
  rm -f "$WORK/trace"
  "$QMSMOV" /c 2>"$WORK/err" &
  pid=$!
  wait_trace "$WORK/trace" 'host: window [0-9]+x[0-9]+ at' || { echo "FAIL [$1]: no window"; cat "$WORK/trace"; exit 1; }
  sleep 0.5
  read -r dl dt dr db < <(rect '#32770' 1)
  title=$CAPTION
  window "$CAPTION"
  holds "$dl" "$dt" "$dr" "$db" 0 0
  # The program is held still while the button goes down and the pointer
  # sets off, as a busy machine may keep it: the press is seen with the
  # pointer elsewhere by then, and the window still moves by the drag whole.
  kill -STOP $pid
  xdotool mousemove $(((dl + dr) / 2)) $((dt + 10)) mousedown 1
  for step in 1 2 3 4; do
    xdotool mousemove_relative 20 28
    [ $step -gt 1 ] || kill -CONT $pid
    sleep 0.05
  done
  xdotool mouseup 1
  wait_until 60 standing_at "$CAPTION" $((dl + 80)) $((dt + 112)) || true
  holds "$dl" "$dt" "$dr" "$db" 80 112
  # Taken again where the pointer stands, before it moves (past the time of
  # a double click), the caption moves on with it.
  sleep 0.6
  xdotool mousedown 1 mousemove_relative 20 28
  sleep 0.05
  xdotool mouseup 1
  wait_until 60 standing_at "$CAPTION" $((dl + 100)) $((dt + 140)) || true
  holds "$dl" "$dt" "$dr" "$db" 100 140
  xdotool key --clearmodifiers alt+r
  sleep 0.2
  xdotool key --clearmodifiers alt+s
  wait_trace "$WORK/trace" 'DialogBox 2000 owner' || { echo "FAIL [$1]: no set-password dialog"; tail "$WORK/trace"; exit 1; }
  sleep 0.5
  read -r sl st sr sb < <(rect '#32770' 2)
  title='パスワードの設定'
  window "$title"
  local l=$((sl < dl ? sl : dl)) t=$((st < dt ? st : dt)) r=$((sr > dr ? sr : dr)) b=$((sb > db ? sb : db))
  holds "$l" "$t" "$r" "$b" 100 140
  [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le 800 ] && [ $((Y + HEIGHT)) -le 600 ] ||
    { echo "FAIL [$1]: the window ${WIDTH}x${HEIGHT}+$X+$Y leaves the screen"; exit 1; }
  # The set-password dialog is what shows where it stands; beside the two
  # dialogs the window lets the desktop show.
  xwd -root -silent > "$WORK/screen.xwd"
  python3 - "$WORK/screen.xwd" $((X - l)) $((Y - t)) "$sl $st $sr $sb" "$dl $dt $dr $db" <<PY
import sys
sys.path.insert(0, "$HERE")
from xwd import Screenshot
shot = Screenshot(sys.argv[1])
dx, dy = int(sys.argv[2]), int(sys.argv[3])
pl, pt, pr, pb = (v + d for v, d in zip(map(int, sys.argv[4].split()), (dx, dy, dx, dy)))
cl, ct, cr, cb = (v + d for v, d in zip(map(int, sys.argv[5].split()), (dx, dy, dx, dy)))
# Its caption band: dark blue across, under its frame (its title in white).
row = [shot.rgb(x, pt + 10) for x in range(pl + 30, pr - 30)]
if set(row) - {'000080', 'ffffff'} or row.count('000080') < len(row) * 0.6:
    sys.exit(f'FAIL: no caption band of the set-password dialog at y={pt + 10}: {sorted(set(row))}')
inside = lambda x, y, l, t, r, b: l <= x < r and t <= y < b
corners = [(x, y) for x in (min(pl, cl) + 2, max(pr, cr) - 3) for y in (min(pt, ct) + 2, max(pb, cb) - 3)
           if not inside(x, y, pl, pt, pr, pb) and not inside(x, y, cl, ct, cr, cb)]
for x, y in corners:
    if shot.rgb(x, y) == 'c0c0c0':
        sys.exit(f'FAIL: ({x},{y}), beside both dialogs, is the desktop grey')
if not corners:
    sys.exit('FAIL: the set-password dialog covers the configure dialog whole; nothing to look at')
PY
  xdotool key --clearmodifiers Escape
  sleep 0.2
  xdotool key --clearmodifiers Escape
  wait_exit $pid
  [ "$STATUS" -eq 1 ] || { echo "FAIL [$1]: exit status $STATUS, expected 1"; cat "$WORK/err"; exit 1; }
}
moved "no window manager"
# twm: the server's built-in font is the only one sure to be there.
printf 'TitleFont "fixed"\nResizeFont "fixed"\nMenuFont "fixed"\nIconFont "fixed"\nIconManagerFont "fixed"\n' > "$WORK/twmrc"
LC_ALL=C twm -f "$WORK/twmrc" >/dev/null 2>&1 &
wm=$!
sleep 0.5
kill -0 $wm || { echo "FAIL: twm did not start"; exit 1; }
moved twm
echo ok
