#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# One saver at a time, on a real display: a second start while one runs ends
# at once with 0 and makes no window; SIGTERM ends the first as a shutdown
# (windows destroyed, 128+15). A saver whose window cannot be made ends at
# once with 0 and leaves the lock free, so the next one starts and a key ends
# it with 0. Without a sound card nothing reaches standard error, and the
# wave trace says once that movies play silently.
set -euo pipefail
QMSMOV=$1
source "$(dirname "$0")/common.bash"
source "$(dirname "$0")/../support/disc.bash"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export QMS_WINDIR="$WORK/windows" QMS_TRACE=host,win
FAILED=0
fail() {
  echo "FAIL: $*" >&2
  FAILED=1
}

QMS_TRACE_FILE="$WORK/first.trace" "$QMSMOV" /s 2>"$WORK/first.err" &
first=$!
wait_trace "$WORK/first.trace" 'CreateWindowEx 0x' || fail "the first saver makes no window"
set +e
QMS_TRACE_FILE="$WORK/second.trace" timeout 10 "$QMSMOV" /s 2>"$WORK/second.err"
STATUS=$?
set -e
[ "$STATUS" -eq 0 ] || fail "second instance: exit status $STATUS, expected 0"
if grep -q 'CreateWindowEx' "$WORK/second.trace"; then fail "the second instance made a window"; fi
kill -TERM $first
wait_exit $first
[ "$STATUS" -eq 143 ] || fail "SIGTERM: exit status $STATUS, expected 143"
grep -q 'DestroyWindow' "$WORK/first.trace" || fail "SIGTERM did not destroy the saver window"

# A window the display cannot make (an X visual that does not exist).
set +e
SDL_VIDEO_X11_WINDOW_VISUALID=0x7777 QMS_TRACE_FILE="$WORK/nowin.trace" timeout 10 "$QMSMOV" /s 2>"$WORK/nowin.err"
STATUS=$?
set -e
[ "$STATUS" -eq 0 ] || fail "no window: exit status $STATUS, expected 0 at once"
grep -q 'the screen cannot be shown' "$WORK/nowin.trace" || fail "no window: CreateWindowEx did not fail"

# The next saver runs, on a disc whose movie has sound, with no sound card:
# SDL's own choice of driver, and a driver that cannot open a device.
test_disc "$WORK" "$QMS_WINDIR" 1 BIG.MOV
# (A sanitizer build lists the leak suppressions it used on standard error.)
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0"
for audio in "" alsa; do
  name=sound${audio:-default}
  env -u SDL_AUDIODRIVER ${audio:+SDL_AUDIODRIVER=$audio} QMS_TRACE=host,wave,movie QMS_TRACE_FILE="$WORK/$name.trace" \
    "$QMSMOV" /s 2>"$WORK/$name.err" &
  pid=$!
  wait_trace "$WORK/$name.trace" 'draws movie' || fail "$name: no movie plays"
  sleep 0.5
  xdotool key --clearmodifiers a
  wait_exit $pid
  [ "$STATUS" -eq 0 ] || fail "$name: exit status $STATUS, expected 0"
  [ ! -s "$WORK/$name.err" ] || fail "$name: standard error is not empty: $(head -c 400 "$WORK/$name.err")"
  if ! grep -q 'sound device' "$WORK/$name.trace"; then
    : # a machine with a sound card plays the sound
  elif [ "$(grep -c 'wave: no sound device: movies play silently' "$WORK/$name.trace")" -ne 1 ]; then
    fail "$name: the wave trace does not say once that movies play silently"
  fi
done

[ "$FAILED" -eq 0 ] || exit 1
echo ok
