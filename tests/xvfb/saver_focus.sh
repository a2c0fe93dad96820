#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The protected saver keeps the keyboard on a real display: another program's
# window that opens over it and takes the focus is covered again at once and
# gets no keys; after it closes and the focus goes to a third window, the
# saver takes the focus back, so the password typed then ends it.
set -euo pipefail
QMSMOV=$1
source "$(dirname "$0")/common.bash"
WORK=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill $p 2>/dev/null || true; done; rm -rf "$WORK"' EXIT
export QMS_WINDIR="$WORK/windows" QMS_TRACE=host,win,dialog QMS_TRACE_FILE="$WORK/trace"
mkdir -p "$QMS_WINDIR"
# Protection on, the password "Hello" as the change-password dialog stores it.
printf '[Screen Saver]\r\nパスワード=kH+&F\r\n[ScreenSaver.QuellMoor Movie]\r\nPWProtected=1\r\n' |
  iconv -f UTF-8 -t CP932 > "$QMS_WINDIR/control.ini"

# A program on the desktop before the saver starts.
xmessage -geometry 200x60+10+10 -name desk desk &
pids+=($!)
"$QMSMOV" /s 2>"$WORK/err" &
saver=$!
pids+=($saver)
wait_trace "$WORK/trace" 'keyboard and mouse taken' || { echo "FAIL: the saver did not take the keyboard"; cat "$WORK/trace"; exit 1; }
sleep 0.3
wid=$(xdotool search --name '^qmsmov$' | head -1)
desk=$(xdotool search --name '^desk$' | head -1)

# Another program's window opens over the saver and takes the focus.
xmessage -geometry 300x80+200+200 -name intruder intruder &
other=$!
pids+=($other)
intruder_open() { intruder=$(xdotool search --name '^intruder$' | head -1 || true); [ -n "$intruder" ]; }
wait_until 100 intruder_open || { echo "FAIL: the other window did not open"; exit 1; }
xdotool windowfocus "$intruder" 2>/dev/null || true
sleep 1
focus=$(xdotool getwindowfocus)
[ "$focus" = "$wid" ] || { echo "FAIL: the other window keeps the focus ($focus, the saver is $wid)"; grep host: "$WORK/trace"; exit 1; }
xwd -root -silent > "$WORK/screen.xwd"
python3 - <<PY
import sys; sys.path.insert(0, "$(dirname "$0")")
from xwd import Screenshot
shot = Screenshot("$WORK/screen.xwd")
# Black below the band of the no-disc notice at the top.
lit = [(x, y) for y in range(40, shot.height, 4) for x in range(0, shot.width, 4) if shot.lit(x, y)]
if lit:
    sys.exit(f"FAIL: the saver is not on top again: lit pixels such as {lit[:3]}")
PY

# It closes; the focus goes to the program behind, as a window manager does.
kill $other
wait $other 2>/dev/null || true
xdotool windowfocus "$desk" 2>/dev/null || true
sleep 1

# A key brings the password prompt; the password ends the saver.
xdotool key --clearmodifiers space
wait_trace "$WORK/trace" 'DialogBox 2001 owner' 60 || { echo "FAIL: no password prompt after the focus came back"; tail -5 "$WORK/trace"; exit 1; }
sleep 0.2
xdotool type --delay 20 Hello
xdotool key Return
wait_exit $saver
[ "$STATUS" -eq 0 ] || { echo "FAIL: exit status $STATUS"; tail -5 "$WORK/trace"; exit 1; }
grep -q 'DialogBox 2001 result 1' "$WORK/trace" || { echo "FAIL: the password was not accepted"; exit 1; }
grep -q 'keyboard and mouse taken back' "$WORK/trace" || { echo "FAIL: no trace of the keyboard taken back"; exit 1; }
echo ok
