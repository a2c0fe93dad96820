#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The configure dialog on a Wayland compositor (always the SDL host): a
# window of the dialog's own size, floated by the tiling compositor; a drag
# on its caption moves it by as much as the pointer went; Escape ends the
# program with 1.
set -euo pipefail
QMSMOV=$1
WORK=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; rm -rf "$WORK"' EXIT
source "$(dirname "$0")/common.bash"
export QMS_WINDIR="$WORK/windows" QMS_TRACE=host,win,dialog QMS_TRACE_FILE="$WORK/trace"
export ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0  # (see saver.sh)
input_start
"$QMSMOV" /c 2>"$WORK/err" &
pid=$!
wait_trace "$WORK/trace" 'host: window [0-9]+x[0-9]+ at' || { echo "FAIL: no window"; cat "$WORK/trace"; exit 1; }
size=$(sed -nE 's/.*host: window ([0-9]+)x([0-9]+) at.*/\1 \2/p' "$WORK/trace" | head -1)
sleep 0.5
read -r x y w h type < <(where)
[ "$w $h" = "$size" ] && [ "$type" = floating_con ] ||
  { echo "FAIL: the window is ${w}x$h ($type), not the dialog's $size, floating"; exit 1; }

# A drag on the caption, 10 pixels below the window's top.
drag_caption "$x" "$y" "$w" 10

input key Escape
wait_exit $pid
pid=
[ "$STATUS" -eq 1 ] || { echo "FAIL: exit status $STATUS"; cat "$WORK/err"; exit 1; }
input_stop
echo ok
