#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The saver leaves the X server's idle time alone: it never resets the idle
# timer and never holds off the server's own screen saver (the one that
# blanks and powers off the display), whether on its own full-screen window
# or in a daemon's window. While the saver plays, the user's idle time from
# the screen-saver extension grows with the clock, and the server's screen
# saver, set to start after 1 s, starts.
set -euo pipefail
HERE=$(dirname "$0")
source "$HERE/common.bash"
script_start "$1" host,movie BIG.MOV
root=$(xwininfo -root | awk '/Window id:/ {print $4}')
for mode in full-screen daemon; do
  : > "$WORK/trace"
  if [ $mode = daemon ]; then
    XSCREENSAVER_WINDOW=$root "$QMSMOV" /s 2>"$WORK/err" &
  else
    "$QMSMOV" /s 2>"$WORK/err" &
  fi
  pid=$!
  wait_trace "$WORK/trace" 'draws movie' || { echo "FAIL ($mode): no movie drawn"; cat "$WORK/err"; exit 1; }
  read -r grew state < <(python3 "$HERE/x11probe.py" idle 2)
  kill -TERM $pid
  wait_exit $pid
  [ "$STATUS" -eq 143 ] || { echo "FAIL ($mode): exit status $STATUS"; cat "$WORK/err"; exit 1; }
  echo "$mode: the idle time grew $grew ms in 2000 ms; the server's screen saver $state"
  [ "$grew" -ge 1900 ] || { echo "FAIL ($mode): the idle timer was reset during the run"; exit 1; }
  [ "$state" = on ] || { echo "FAIL ($mode): the server's screen saver was held off ($state)"; exit 1; }
done
echo ok
