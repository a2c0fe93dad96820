#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SIGTERM after a password prompt was cancelled with the mouse, on a real X
# display: the cursor is then far from the saver's movement reference, so
# the saver window's deactivation on its way out would ask again. One prompt
# only, every clean-up once (volume, input method, the toolbox), exit 143.
set -euo pipefail
source "$(dirname "$0")/common.bash"
script_start "$1" host,win,ime,wave,movie,dialog TEN.MOV
cp932() { printf '%s' "$1" | iconv -f UTF-8 -t CP932; }
printf '[Screen Saver]\r\n%s=kH+&F\r\n[ScreenSaver.QuellMoor Movie]\r\nPWProtected=1\r\n%s=5\r\n' \
  "$(cp932 パスワード)" "$(cp932 再生音量)" > "$WORK/windows/control.ini"

die() { echo "FAIL: $*"; tail -40 "$WORK/trace"; cat "$WORK/err"; kill -9 $pid 2>/dev/null || true; exit 1; }
wait_for() {  # PATTERN: waits up to 10 s for a trace line
  wait_trace "$WORK/trace" "$1" || die "no trace line /$1/"
}

"$QMSMOV" /s 2>"$WORK/err" &
pid=$!
wait_for 'cursor hidden'
wait_for 'draws movie'

xdotool mousemove 400 300 click 1
wait_for 'EnableMenuItem 0x[0-9A-F]+ 0xF060'
# The prompt's Cancel button, where the dialog now stands: its creation
# rectangle shifted as far as the dialog was moved to the centre.
read -r cx cy < <(python3 - "$WORK/trace" <<'PY'
import re, sys
lines = open(sys.argv[1], encoding="utf-8").read().splitlines()
rect = r"\((-?\d+),(-?\d+)\)-\((-?\d+),(-?\d+)\)"
start = next(i for i, l in enumerate(lines) if re.search(r'CreateWindowEx 0x\w+ class "#32770"', l))
dlg = re.search(r'CreateWindowEx (0x\w+) class "#32770".*' + rect, lines[start])
buttons = [re.search(rect, l) for l in lines[start:] if 'class "button"' in l]
cancel = buttons[1]  # the template's second button
moved = next(re.search(rect, l) for l in lines[start:] if "SetWindowPos " + dlg.group(1) in l)
dx = int(moved.group(1)) - int(dlg.group(2))
dy = int(moved.group(2)) - int(dlg.group(3))
print((int(cancel.group(1)) + int(cancel.group(3))) // 2 + dx, (int(cancel.group(2)) + int(cancel.group(4))) // 2 + dy)
PY
)
xdotool mousemove "$cx" "$cy" click 1
wait_for 'DialogBox 2001 result 0'
sleep 0.3  # the saver runs on

kill -TERM $pid
wait_exit $pid 100
[ "$STATUS" -eq 124 ] && die "the saver did not end on SIGTERM"
[ "$STATUS" -eq 143 ] || die "exit status $STATUS, expected 143"
prompts=$(grep -c 'CreateWindowEx 0x[0-9A-F]* class "#32770"' "$WORK/trace" || true)
[ "$prompts" -eq 1 ] || die "$prompts password prompts opened, expected 1"
grep -q 'shutdown on signal 15' "$WORK/trace" || die "the signal was not taken up"
grep -q 'movie: QTTerminate' "$WORK/trace" || die "the toolbox was not left"
# The real host starts at full volume (level 7): it is put back as 0xFFFE.
grep -q 'wave: waveOutSetVolume(0, 0xFFFEFFFE)' "$WORK/trace" || die "the volume was not put back"
# The saver window's own end ran: it posts the quit message and puts the
# input method back as it found it.
grep -q 'win: PostQuitMessage 0' "$WORK/trace" || die "the saver window was dropped without its clean-up"
if grep -q 'ime: WINNLSEnableIME 0x0000 off (was on)' "$WORK/trace"; then
  grep -q 'ime: WINNLSEnableIME 0x0000 on' "$WORK/trace" || die "the input method was not put back"
else
  grep -q 'ime: WINNLSEnableIME 0x0000 on' "$WORK/trace" && die "the input method was switched on"
fi
grep -q 'host: exit 143' "$WORK/trace" || die "the program's entry did not return"
echo ok
