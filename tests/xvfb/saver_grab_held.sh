#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Another program holds the keyboard and pointer grab as the saver starts:
# the saver says it cannot take them (standard error and the host trace),
# runs on, and keeps asking; once the other program lets go, it takes them
# (so a third client cannot grab them) and says so, and a key ends it.
set -euo pipefail
QMSMOV=$1
HERE=$(dirname "$0")
source "$HERE/common.bash"
WORK=$(mktemp -d)
holder=
saver=
trap 'touch "$WORK/stop"; [ -z "$holder" ] || wait $holder 2>/dev/null || true
      [ -z "$saver" ] || kill $saver 2>/dev/null || true; rm -rf "$WORK"' EXIT
export QMS_WINDIR="$WORK/windows" QMS_TRACE=host QMS_TRACE_FILE="$WORK/trace"
mkdir -p "$QMS_WINDIR"
probe() { python3 "$HERE/x11probe.py" "$@"; }

probe hold "$WORK/stop" > "$WORK/held" &
holder=$!
wait_until 100 grep -q held "$WORK/held" || { echo "FAIL: the other program could not grab"; exit 1; }
"$QMSMOV" /s 2>"$WORK/err" &
saver=$!
wait_trace "$WORK/trace" 'cursor hidden' 400 || { echo "FAIL: no saver window"; cat "$WORK/trace"; exit 1; }
grep -q 'host: keyboard and mouse taken' "$WORK/trace" &&
  { echo "FAIL: the trace says the keyboard and mouse were taken while another program held them"; grep host: "$WORK/trace"; exit 1; }
grep -q 'host: the keyboard and mouse cannot be taken' "$WORK/trace" ||
  { echo "FAIL: the trace does not say the keyboard and mouse cannot be taken"; grep host: "$WORK/trace"; exit 1; }
grep -q 'cannot take the keyboard and mouse' "$WORK/err" || { echo "FAIL: nothing on standard error"; cat "$WORK/err"; exit 1; }
sleep 0.5
kill -0 $saver || { echo "FAIL: the saver ended"; exit 1; }

# The other program lets go: the saver takes them.
touch "$WORK/stop"
wait $holder
holder=
wait_trace "$WORK/trace" 'keyboard and mouse taken back' 100 ||
  { echo "FAIL: the saver did not take the keyboard and mouse once free"; grep host: "$WORK/trace"; exit 1; }
[ "$(probe grab)" = "0 0" ] || { echo "FAIL: another client can still grab: $(probe grab)"; exit 1; }
xdotool key --clearmodifiers a
wait_exit $saver
saver=
[ "$STATUS" -eq 0 ] || { echo "FAIL: exit status $STATUS"; cat "$WORK/err"; exit 1; }
echo ok
