#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The configure dialog on a Wayland compositor at QMS_SCALE=2: a window
# twice the dialog's size; a click at twice the protection box's point
# turns it on; a drag on the caption (the compositor's own move, asked
# through the hit test) moves the window by as much as the pointer went;
# Enter then ends the dialog by OK with the box's setting saved.
set -euo pipefail
QMSMOV=$1
WORK=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; rm -rf "$WORK"' EXIT
source "$(dirname "$0")/common.bash"
export QMS_WINDIR="$WORK/windows" QMS_TRACE=host,win,dialog QMS_TRACE_FILE="$WORK/trace" QMS_SCALE=2
export ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0  # (see saver.sh)
CONFIG="$(dirname "$QMSMOV")/qmsmov-config"
rect() {  # the rectangle of the n-th window of a class in the trace
  grep -E "win: CreateWindowEx 0x[0-9A-F]+ class \"$1\"" "$WORK/trace" | sed -n "${2}p" |
    sed -E 's/.*\((-?[0-9]+),(-?[0-9]+)\)-\((-?[0-9]+),(-?[0-9]+)\)$/\1 \2 \3 \4/'
}
input_start
"$QMSMOV" /c 2>"$WORK/err" &
pid=$!
wait_trace "$WORK/trace" 'host: window [0-9]+x[0-9]+ at' || { echo "FAIL: no window"; cat "$WORK/trace"; exit 1; }
grep -q "host: the dialogs' window at scale 2 (QMS_SCALE), a screen of 400x300" "$WORK/trace" ||
  { echo "FAIL: not at scale 2"; grep host: "$WORK/trace"; exit 1; }
sleep 0.5
read -r dl dt dr db < <(rect '#32770' 1)
read -r cl ct cr cb < <(rect button 3)
read -r x y w h _ < <(where)
[ "$w" -eq $((2 * (dr - dl))) ] && [ "$h" -eq $((2 * (db - dt))) ] ||
  { echo "FAIL: the window is ${w}x$h, not twice the dialog's ($dl,$dt)-($dr,$db)"; exit 1; }

input move $((x + cl + cr - 2 * dl)) $((y + ct + cb - 2 * dt)) 1440 600
input click
sleep 0.3
drag_caption "$x" "$y" "$w" 20

input key Return
wait_exit $pid
pid=
[ "$STATUS" -eq 1 ] || { echo "FAIL: exit status $STATUS"; cat "$WORK/err"; exit 1; }
grep -q 'DialogBox 2003 result 1' "$WORK/trace" || { echo "FAIL: the dialog did not end by OK"; exit 1; }
"$CONFIG" --windir "$QMS_WINDIR" show | grep -qx 'protection on' ||
  { echo "FAIL: the protection box did not turn on:"; "$CONFIG" --windir "$QMS_WINDIR" show; exit 1; }
input_stop
echo ok
