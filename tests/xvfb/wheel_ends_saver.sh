#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A turn of the mouse wheel, either way, ends the saver as a click does: a
# left button press at the cursor, then the window closes with status 0.
set -euo pipefail
source "$(dirname "$0")/common.bash"
script_start "$1" host,win,input
for button in 4 5; do
  : > "$WORK/trace"
  "$QMSMOV" /s 2>"$WORK/err" &
  pid=$!
  wait_trace "$WORK/trace" 'cursor hidden' || { echo "FAIL: the saver did not start"; cat "$WORK/err"; exit 1; }
  sleep 0.3
  xdotool click $button
  wait_exit $pid
  [ "$STATUS" -eq 0 ] || { echo "FAIL: wheel button $button: exit status $STATUS"; tail -20 "$WORK/trace"; exit 1; }
  grep -q -E "input: down [0-9]+ [0-9]+ 0$" "$WORK/trace" || { echo "FAIL: wheel button $button: no left press"; tail -20 "$WORK/trace"; exit 1; }
  grep -q 'win: PostQuitMessage 0' "$WORK/trace" || { echo "FAIL: wheel button $button: the saver did not quit by itself"; exit 1; }
done
echo ok
