#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The protected saver under a window manager that keeps the desktop's
# full-screen state and has key chords of its own (openbox): no chord it
# knows, over the saver or over its password prompt, takes the saver off
# the screen or lets go of the keyboard. Whatever else does (another program
# unmapping or destroying the window) is undone at once: the window covers
# the screen again with the focus and the grab, under openbox and under no
# window manager. A close through the manager is the close command the
# saver ignores. Each time the password still ends
# the run with 0. A lost connection to the display ends the run as a
# hang-up does, with every clean-up.
set -euo pipefail
QMSMOV=$1
HERE=$(dirname "$0")
source "$HERE/common.bash"
source "$HERE/../support/disc.bash"
WORK=$(mktemp -d)
wm=
pid=
trap '[ -z "$pid" ] || kill -9 $pid 2>/dev/null || true; [ -z "$wm" ] || kill $wm 2>/dev/null || true
      rm -rf "$WORK"' EXIT
test_disc "$WORK" "$WORK/windows" 1 TEN.MOV
cp932() { printf '%s' "$1" | iconv -f UTF-8 -t CP932; }
# Protection on, the password "Hello"; the volume at 5, put back at the end.
printf '[Screen Saver]\r\n%s=kH+&F\r\n[ScreenSaver.QuellMoor Movie]\r\nPWProtected=1\r\n%s=5\r\n' \
  "$(cp932 パスワード)" "$(cp932 再生音量)" > "$WORK/windows/control.ini"
export QMS_WINDIR="$WORK/windows" QMS_TRACE=host,win,dialog,wave,ime,movie QMS_TRACE_FILE="$WORK/trace"
probe() { python3 "$HERE/x11probe.py" "$@"; }
die() { echo "FAIL ($case): $*"; grep -E 'host:|dialog:' "$WORK/trace" | tail -20; cat "$WORK/err"; exit 1; }

HOME=$WORK openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
wm=$!
managed() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
wait_until 200 managed || { echo "FAIL: openbox did not start"; cat "$WORK/openbox.log"; exit 1; }

start_saver() {
  : > "$WORK/trace"
  "$QMSMOV" /s 2>"$WORK/err" &
  pid=$!
  wait_trace "$WORK/trace" 'draws movie' || die "no movie"
  wait_trace "$WORK/trace" 'keyboard and mouse taken' || die "the keyboard was not taken"
  sleep 0.3
}

# The saver's window, mapped at 0,0 with the screen's size, has the focus,
# and no other client can grab the keyboard or the pointer.
covered() {
  local wid info
  wid=$(xdotool search --name '^qmsmov$' 2>/dev/null | head -1) || return 1
  [ -n "$wid" ] || return 1
  info=$(xwininfo -id "$wid" 2>/dev/null) || return 1
  grep -q 'Map State: IsViewable' <<<"$info" || return 1
  [ "$(sed -n 's/.*Absolute upper-left X: *//p; s/.*Absolute upper-left Y: *//p; s/.*Width: *//p; s/.*Height: *//p' <<<"$info" |
      tr '\n' ' ')" = "0 0 800 600 " ] || return 1
  [ "$(xdotool getwindowfocus 2>/dev/null)" = "$wid" ] || return 1
  [ "$(probe grab)" = "0 0" ]
}
check_covered() {
  wait_until 40 covered || {
    local wid state=
    wid=$(xdotool search --name '^qmsmov$' | head -1 || true)
    [ -z "$wid" ] || state=$(xwininfo -id "$wid" 2>&1 | grep -E 'Map State|Absolute|Width|Height' | tr -s ' \n' ' ')
    die "$1: the screen is not covered and held: window '$wid' $state, focus $(xdotool getwindowfocus), another client's grab $(probe grab)"
  }
  kill -0 $pid 2>/dev/null || die "$1: the saver ended"
}

prompts() { grep -c 'DialogBox 2001 owner' "$WORK/trace" || true; }
answers() { grep -c 'DialogBox 2001 result' "$WORK/trace" || true; }
# The password, in the prompt that is open or in one a key opens.
password_ends() {
  if [ "$(prompts)" -le "$(answers)" ]; then
    local before
    before=$(prompts)
    xdotool key --clearmodifiers space
    wait_until 100 test "$(prompts)" -gt "$before" || die "no password prompt"
  fi
  sleep 0.3
  # What a chord typed in the prompt (super+d types a d) goes first.
  xdotool key --clearmodifiers BackSpace BackSpace BackSpace
  xdotool type --delay 20 Hello
  xdotool key Return
  wait_exit $pid
  pid=
  [ "$STATUS" -eq 0 ] || die "exit status $STATUS after the password"
  grep -q 'DialogBox 2001 result 1' "$WORK/trace" || die "the password was not taken"
}

# Each chord over the saver, then over the prompt its key opened: the
# manager's own (window switch, show the desktop, close) and common others.
for chord in alt+Tab super super+d super+e ctrl+Escape alt+F4; do
  case=$chord
  start_saver
  xdotool key "$chord"
  check_covered "over the saver"
  wait_until 100 test "$(prompts)" -gt 0 || die "the chord opened no prompt"
  sleep 0.3
  xdotool key "$chord"
  check_covered "over the prompt"
  password_ends
done

shown_again() { grep -c "host: the saver's window was taken off the screen: shown again" "$WORK/trace" || true; }
# take_off HOW COMMAND...: the command takes the window off the screen; it
# covers it again, and the trace says it was shown again.
take_off() {
  local how=$1 before
  shift
  before=$(shown_again)
  "$@" "$(xdotool search --name '^qmsmov$' | head -1)"
  check_covered "$how"
  wait_until 40 test "$(shown_again)" -gt "$before" || die "$how: no trace of the window shown again"
}

# others_undone MANAGER: another program unmaps the window, over the saver
# and over the prompt, or has the manager make it an icon; then a close
# through the manager, and another program destroying the window: the saver
# runs on, a key still opens the prompt.
others_undone() {
  case="$1, unmap"
  start_saver
  take_off unmapped xdotool windowunmap
  xdotool key --clearmodifiers space
  wait_until 100 test "$(prompts)" -gt 0 || die "no password prompt"
  sleep 0.3
  take_off "unmapped over the prompt" xdotool windowunmap
  [ "$1" = none ] || take_off "made an icon" xdotool windowminimize
  password_ends

  case="$1, close"
  start_saver
  probe delete "$(xdotool search --name '^qmsmov$' | head -1)"
  sleep 0.5
  check_covered "asked to close"
  grep -q 'host: the saver.s window was destroyed' "$WORK/trace" && die "asked to close, the window was destroyed"
  xdotool windowclose "$(xdotool search --name '^qmsmov$' | head -1)"
  check_covered "destroyed"
  grep -q "host: the saver's window was destroyed: a new one is made" "$WORK/trace" || die "no trace of the new window"
  [ "$(prompts)" -eq 0 ] || die "closing the window opened the prompt"
  password_ends
}
others_undone openbox

# The display's connection is closed under the saver (xkill): the run ends
# as on a hang-up, every clean-up done.
case=xkill
start_saver
xkill -id "$(xdotool search --name '^qmsmov$' | head -1)" >/dev/null
wait_exit $pid
pid=
[ "$STATUS" -eq 129 ] || die "exit status $STATUS, expected 129"
grep -q "host: the display's connection is lost" "$WORK/trace" || die "no trace of the lost connection"
grep -q 'movie: QTTerminate' "$WORK/trace" || die "the toolbox was not left"
grep -q 'wave: waveOutSetVolume(0, 0xFFFEFFFE)' "$WORK/trace" || die "the volume was not put back"
grep -q 'win: PostQuitMessage 0' "$WORK/trace" || die "the saver window was dropped without its clean-up"
grep -q 'host: exit 129' "$WORK/trace" || die "the program's entry did not return"
grep -q 'XIO' "$WORK/err" && die "Xlib's own handler ran"

# The same without a window manager, where the window is override-redirect
# and no manager maps it again.
kill $wm
wait $wm 2>/dev/null || true
wm=
others_undone none
echo ok
