#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real host that cannot start says why on standard error, one line, and
# ends with status 2, for the saver (/s) and for the configure dialog (/c):
# a screen-saver daemon's window variable that names no window (each kind
# of bogus value), and a display that SDL can reach but not use (no output
# shows anything), where SDL's own reason is given. Nothing else is written:
# no crash, no sanitizer report.
set -euo pipefail
QMSMOV=$1
HERE=$(dirname "$0")
source "$HERE/common.bash"
WORK=$(mktemp -d)
helper=
xvfb_pid=
trap 'touch "$WORK/stop"; [ -z "$helper" ] || wait $helper 2>/dev/null || true
      [ -z "$xvfb_pid" ] || kill $xvfb_pid 2>/dev/null || true; rm -rf "$WORK"' EXIT
export QMS_WINDIR="$WORK/windows" LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0"
mkdir -p "$QMS_WINDIR"

# expect_failure MESSAGE [ENV...]: /s and /c each end with 2, MESSAGE their
# whole standard error.
expect_failure() {
  local message=$1 arg
  shift
  for arg in /s /c; do
    set +e
    env "$@" timeout 20 "$QMSMOV" $arg >/dev/null 2>"$WORK/err"
    local status=$?
    set -e
    [ "$status" -eq 2 ] || { echo "FAIL [$* $arg]: status $status, expected 2"; cat "$WORK/err"; exit 1; }
    [ "$(cat "$WORK/err")" = "qmsmov: $message" ] ||
      { echo "FAIL [$* $arg]: standard error is not \"qmsmov: $message\":"; cat "$WORK/err"; exit 1; }
  done
}

# A pixmap, which has an id as a window has, kept while the cases run.
python3 "$HERE/x11probe.py" pixmap "$WORK/stop" > "$WORK/pixmap" &
helper=$!
wait_until 100 test -s "$WORK/pixmap" || { echo "FAIL: no pixmap made"; exit 1; }
pixmap=$(cat "$WORK/pixmap")

not_an_id='must be a window id in decimal or 0x hex, not'
cases=(
  "0|XSCREENSAVER_WINDOW $not_an_id \"0\""
  "0x0|XSCREENSAVER_WINDOW $not_an_id \"0x0\""
  "window|XSCREENSAVER_WINDOW $not_an_id \"window\""
  "12ab|XSCREENSAVER_WINDOW $not_an_id \"12ab\""
  "-5|XSCREENSAVER_WINDOW $not_an_id \"-5\""
  "99999999999999999999|XSCREENSAVER_WINDOW $not_an_id \"99999999999999999999\""
  "0x20000000|XSCREENSAVER_WINDOW $not_an_id \"0x20000000\""
  "$pixmap|XSCREENSAVER_WINDOW $pixmap is no window on this display"
  "0x1fffffff|XSCREENSAVER_WINDOW 0x1fffffff is no window on this display"
  "536870911|XSCREENSAVER_WINDOW 536870911 is no window on this display"
)
for row in "${cases[@]}"; do
  expect_failure "${row#*|}" XSCREENSAVER_WINDOW="${row%%|*}"
done
# A newline in the value (a daemon's line read whole).
newline=$'4194305\n'
expect_failure "XSCREENSAVER_WINDOW $not_an_id \"$newline\"" XSCREENSAVER_WINDOW="$newline"

# A server whose outputs all show nothing: SDL opens the display and finds
# no display on it to use. (-noreset: the server keeps its state when the
# last client goes.)
Xvfb -displayfd 3 -screen 0 800x600x24 -noreset -nolisten tcp 3>"$WORK/display" >/dev/null 2>&1 &
xvfb_pid=$!
wait_until 200 test -s "$WORK/display" || { echo "FAIL: the second server did not start"; exit 1; }
export DISPLAY=":$(tr -dc '0-9' < "$WORK/display")"
python3 "$HERE/x11probe.py" crtcs-off
expect_failure "no display: No available displays (set DISPLAY, or QMS_HOST=headless for a run without one)"
echo ok
