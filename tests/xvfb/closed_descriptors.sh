#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The saver started with standard descriptors closed, as idle launchers
# start their lockers, and tracing to standard error: the closed ones must be
# /dev/null (not the display connection, which the trace would corrupt), a
# key ends the saver with 0, and the next start works (the lock is free).
set -euo pipefail
QMSMOV=$1
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export QMS_WINDIR="$WORK/windows" QMS_TRACE=all
unset QMS_TRACE_FILE
source "$(dirname "$0")/common.bash"

start() {  # how the descriptors are closed
  case $1 in
    stderr) "$QMSMOV" /s 2>&- & ;;
    all) "$QMSMOV" /s 0<&- 1>&- 2>&- & ;;
  esac
  pid=$!
}

die() { echo "FAIL: $*"; kill -9 $pid 2>/dev/null || true; exit 1; }
# The saver's window is shown, or the saver has ended.
shown_or_ended() { [ -n "$(xdotool search --onlyvisible --pid "$1" 2>/dev/null)" ] || process_ended "$1"; }

for closed in stderr all; do
  for run in first second; do
    start $closed
    wait_until 100 shown_or_ended $pid || true
    [ -n "$(xdotool search --onlyvisible --pid $pid 2>/dev/null)" ] || die "$closed closed, $run start: no saver window"
    fds=(0 1 2)
    [ $closed = stderr ] && fds=(2)
    for fd in "${fds[@]}"; do
      target=$(readlink /proc/$pid/fd/$fd || true)
      [ "$target" = /dev/null ] || die "$closed closed, $run start: descriptor $fd is $target"
    done
    sleep 0.3
    xdotool key --clearmodifiers a
    wait_exit $pid 100
    [ "$STATUS" -eq 124 ] && die "$closed closed, $run start: a key does not end the saver"
    [ "$STATUS" -eq 0 ] || die "$closed closed, $run start: exit status $STATUS"
  done
done
echo ok
