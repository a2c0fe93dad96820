#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The saver on weston nested in the headless compositor (weston's output a
# 640x480 window there). Weston offers no layer shell, so the SDL host
# serves it: by the trace, one full-screen window of weston's output, shown
# before the movie's first picture; the rig's keyboard and pointer reach it
# through weston's window, and a key or a click ends it with 0. Skipped (77)
# where weston or its nested backend is not installed.
set -euo pipefail
QMSMOV=$1
command -v weston >/dev/null || { echo "SKIP: weston is not installed (tools/setup.sh installs it)"; exit 77; }
WORK=$(mktemp -d)
weston_pid=
saver=
trap '[ -n "$saver" ] && kill $saver 2>/dev/null; [ -n "$weston_pid" ] && kill $weston_pid 2>/dev/null; [ -n "${KEEP:-}" ] || rm -rf "$WORK"' EXIT
source "$(dirname "$0")/common.bash"
source "$(dirname "$0")/../support/disc.bash"
test_disc "$WORK" "$WORK/windows" 1 BIG.MOV
input_start
weston --backend=wayland-backend.so --use-pixman --width=640 --height=480 --socket=wayland-weston \
  --idle-time=0 >"$WORK/weston.log" 2>&1 7>&- &  # not the input's pipe: its end ends the input
weston_pid=$!
weston_up() { [ -S "$XDG_RUNTIME_DIR/wayland-weston" ] && grep -q 'launching' "$WORK/weston.log"; }
if ! wait_until 200 weston_up; then
  kill -0 $weston_pid 2>/dev/null || { cat "$WORK/weston.log"; echo "SKIP: weston does not start here"; exit 77; }
  echo "FAIL: weston gave no socket"; cat "$WORK/weston.log"; exit 1
fi
sleep 0.5  # its shell's panel and background
export QMS_WINDIR="$WORK/windows" QMS_TRACE=host,win,input,movie WAYLAND_DISPLAY=wayland-weston
# SDL's Wayland windows draw through the GL driver, which leaves allocations
# of its own in a library unloaded before the leak check (see saver.sh).
export ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0
FAILED=0
fail() {
  echo "FAIL: $*"
  FAILED=1
}
for step in "key a" "click"; do
  trace="$WORK/${step% *}.trace"
  QMS_TRACE_FILE="$trace" "$QMSMOV" /s 2>"$WORK/err" &
  saver=$!
  wait_trace "$trace" 'draws movie' || { fail "$step: no movie"; cat "$trace" "$WORK/err"; continue; }
  grep -q 'host: full-screen window 640x480' "$trace" || fail "$step: not full screen on weston's output: $(grep host: "$trace" | head -3)"
  grep -q 'host: 0 other monitors covered black' "$trace" || fail "$step: $(grep monitors "$trace")"
  grep -q 'layer-shell' "$trace" && fail "$step: the layer-shell host ran"
  awk '/every output shown/ && !x { x = NR } /draws movie/ && !y { y = NR } END { exit !(x && y && x < y) }' "$trace" ||
    fail "$step: the movie came before the window was shown"
  grep -q 'cannot take the keyboard' "$WORK/err" && fail "$step: a warning: $(cat "$WORK/err")"
  sleep 0.3
  # The pointer into weston's window on the first output, then the step.
  input move 300 250 1440 600
  sleep 0.2
  input $step
  wait_exit $saver
  saver=
  [ "$STATUS" -eq 0 ] || { fail "$step: exit status $STATUS"; tail -5 "$trace"; cat "$WORK/err"; }
  grep -q 'PostQuitMessage 0' "$trace" || fail "$step: the saver did not quit by itself"
done
input_stop
[ $FAILED -eq 0 ] && echo ok
exit $FAILED
