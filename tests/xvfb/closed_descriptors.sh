#!/usr/bin/env bash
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

start() {  # how the descriptors are closed
  case $1 in
    stderr) "$QMSMOV" /s 2>&- & ;;
    all) "$QMSMOV" /s 0<&- 1>&- 2>&- & ;;
  esac
  pid=$!
}

die() { echo "FAIL: $*"; kill -9 $pid 2>/dev/null || true; exit 1; }

for closed in stderr all; do
  for run in first second; do
    start $closed
    shown=
    for _ in $(seq 1 100); do
      if [ -n "$(xdotool search --onlyvisible --pid $pid 2>/dev/null)" ]; then shown=1; break; fi
      kill -0 $pid 2>/dev/null || break
      sleep 0.05
    done
    [ -n "$shown" ] || die "$closed closed, $run start: no saver window"
    fds=(0 1 2)
    [ $closed = stderr ] && fds=(2)
    for fd in "${fds[@]}"; do
      target=$(readlink /proc/$pid/fd/$fd || true)
      [ "$target" = /dev/null ] || die "$closed closed, $run start: descriptor $fd is $target"
    done
    sleep 0.3
    xdotool key --clearmodifiers a
    for _ in $(seq 1 100); do
      kill -0 $pid 2>/dev/null || break
      sleep 0.05
    done
    kill -0 $pid 2>/dev/null && die "$closed closed, $run start: a key does not end the saver"
    set +e
    wait $pid
    status=$?
    set -e
    [ "$status" -eq 0 ] || die "$closed closed, $run start: exit status $status"
  done
done
echo ok
