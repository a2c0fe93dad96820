#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Outputs that come and go while the saver runs, on both hosts: a third
# output plugged in is covered black, and the compositor killed ends the
# saver within a second as a hang-up does (status 129, its windows
# destroyed), leaving the one-saver lock free for the next.
set -euo pipefail
QMSMOV=$1
WORK=$(mktemp -d)
saver=
trap '[ -n "$saver" ] && kill $saver 2>/dev/null; rm -rf "$WORK"' EXIT
source "$(dirname "$0")/common.bash"
export QMS_WINDIR="$WORK/windows" QMS_TRACE=host,win
FAILED=0
fail() {
  echo "FAIL [$host]: $*"
  FAILED=1
}
hosts=${QMS_WAYLAND_HOSTS:-layer-shell sdl}
n=2
for host in $hosts; do
  if [ $host = sdl ]; then
    export QMS_LAYER_SHELL=off ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0  # (see saver.sh)
  else
    unset QMS_LAYER_SHELL
  fi
  trace="$WORK/$host.trace"
  QMS_TRACE_FILE="$trace" "$QMSMOV" /s 2>"$WORK/$host.err" &
  saver=$!
  wait_trace "$trace" 'first frame presented' || { fail "no frame"; cat "$trace"; continue; }
  n=$((n + 1))
  swaymsg -q create_output
  swaymsg -q output HEADLESS-$n mode 640x480 position $((800 + 640 * (n - 2))) 0 bg '#30c060' solid_color
  sleep 1
  shot HEADLESS-$n "$WORK/new.png"
  covered "$WORK/new.png" 640 480 || fail "the output plugged in is not covered"
  kill -0 $saver 2>/dev/null || fail "the saver ended"
  input_pid=
  if [ $host = "${hosts##* }" ]; then
    # The compositor goes away under the saver.
    kill -KILL "$SWAY_PID"
    wait_exit $saver 20
    saver=
    [ "$STATUS" -eq 129 ] || { fail "compositor gone: exit status $STATUS, expected 129 within a second"; tail -3 "$trace"; }
    grep -q 'DestroyWindow' "$trace" || fail "compositor gone: the saver's windows were not destroyed"
    # The lock is free: the next saver (headless) runs instead of ending at once.
    set +e
    printf 'wait 500\n' > "$WORK/script"
    QMS_HOST=headless QMS_SCRIPT="$WORK/script" QMS_TRACE_FILE="$WORK/next.trace" "$QMSMOV" /s 2>/dev/null
    STATUS=$?
    set -e
    [ "$STATUS" -eq 124 ] || fail "the next saver: status $STATUS (the lock is held)"
  else
    kill -TERM $saver
    wait_exit $saver
    saver=
  fi
done
[ $FAILED -eq 0 ] && echo ok
exit $FAILED
