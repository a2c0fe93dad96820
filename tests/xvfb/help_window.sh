#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Help on a real X display with no browser: F1 in the change-password dialog
# shows the help window drawn by the program itself (its caption band, the
# topic's title above a black line, the text), the arrow keys scroll the
# text, Esc closes it and the dialogs go on. The PATH holds only openers that
# note that they were started: none may be. Without its topic file, help
# gives the dialog's failure box.
set -euo pipefail
source "$(dirname "$0")/common.bash"
script_start "$1" host,win,dialog,help
mkdir -p "$WORK/bin"
for opener in xdg-open x-www-browser sensible-browser www-browser gio; do
  printf '#!/bin/sh\necho "$0 $*" >> "%s/opened"\n' "$WORK" > "$WORK/bin/$opener"
  chmod +x "$WORK/bin/$opener"
done
die() {
  echo "FAIL: $*"
  tail -30 "$WORK/trace" 2>/dev/null || true
  exit 1
}

# The shipped topic with more paragraphs, so that its text overflows the
# help window on any screen and there is something to scroll.
mkdir -p "$WORK/help"
sed 's|</body>|'"$(for i in $(seq 1 12); do printf '<p>段落 %d: スクロールを試すための文章です。</p>' $i; done)"'</body>|' \
  "$QMS_SOURCE_DIR/docs/help/control-9000.html" > "$WORK/help/control-9000.html"
QMS_HELP_DIR="$WORK/help" PATH="$WORK/bin" "$QMSMOV" /c 2>"$WORK/err" &
pid=$!
wait_trace "$WORK/trace" 'DialogBox 2003 owner' || die "no configure dialog"
wait_trace "$WORK/trace" 'win: active 0x' || die "nothing active"
sleep 0.5
xdotool key --clearmodifiers alt+r
sleep 0.2
xdotool key --clearmodifiers alt+s
wait_trace "$WORK/trace" 'DialogBox 2000 owner' || die "no change-password dialog"
sleep 0.3
xdotool key --clearmodifiers F1
wait_trace "$WORK/trace" 'help: help window 0x[0-9A-F]{4}: "' || die "no help window"
sleep 0.5

# Where the layer's screen stands on the X screen: the program's window, when
# it shows the screen in one.
X=0 Y=0
wid=$(xdotool search --name '^qmsmov$' 2>/dev/null | head -1 || true)
[ -n "$wid" ] && eval "$(xdotool getwindowgeometry --shell "$wid")"
rect() {  # the rectangle of the last window of a class in the trace
  grep -E "win: CreateWindowEx 0x[0-9A-F]+ class \"$1\"" "$WORK/trace" | tail -1 |
    sed -E 's/.*\((-?[0-9]+),(-?[0-9]+)\)-\((-?[0-9]+),(-?[0-9]+)\)$/\1 \2 \3 \4/'
}
read -r hl ht hr hb < <(rect WindowsHelp)
read -r bl bt br bb < <(rect scrollbar)  # the help window's scroll bar, made after it
xwd -root -silent > "$WORK/help.xwd"
xdotool key --clearmodifiers Down Down Down
wait_trace "$WORK/trace" 'help: help window 0x[0-9A-F]{4} shows row 4 of ' || die "the arrow keys did not scroll"
sleep 0.5
xwd -root -silent > "$WORK/scrolled.xwd"

python3 - "$(dirname "$0")" "$WORK" $((X + hl)) $((Y + ht)) $((X + hr)) $((X + bl)) $((Y + bt)) $((Y + bb)) <<'PY' ||
import sys
sys.path.insert(0, sys.argv[1])
from xwd import Screenshot

shot = Screenshot(sys.argv[2] + '/help.xwd')
scrolled = Screenshot(sys.argv[2] + '/scrolled.xwd')
l, t, r, bar_left, bar_top, bar_bottom = map(int, sys.argv[3:])
BLACK, WHITE, BLUE = '000000', 'ffffff', '000080'
fail = []
band = {shot.rgb(x, y) for y in range(t + 4, t + 23) for x in range(l + 30, r - 8)}
if not {BLUE, WHITE} <= band:
    fail.append(f'caption band colours {sorted(band)}: expected the active blue with white text')
cl, ct = l + 4, t + 24
title = {shot.rgb(x, y) for y in range(ct + 4, ct + 20) for x in range(cl, r - 4)}
if title != {BLACK, WHITE}:
    fail.append(f'title row colours {sorted(title)}, expected black text on white')
if {shot.rgb(x, bar_top - 1) for x in range(cl, bar_left)} != {BLACK}:
    fail.append('no black line under the title')
def strip(s, top):
    return [s.rgb(x, y) for y in range(top, top + 16) for x in range(cl, bar_left)]
text_top = bar_top + 4
if BLACK not in strip(shot, text_top):
    fail.append('no text under the title')
if strip(scrolled, text_top) != strip(shot, text_top + 48):
    fail.append('the text did not move up by three rows')
if strip(scrolled, ct + 4) != strip(shot, ct + 4):
    fail.append('the title moved with the text')
for f in fail:
    print('FAIL:', f)
sys.exit(1 if fail else 0)
PY
  die "the help window on the screen"

xdotool key --clearmodifiers Escape
wait_trace "$WORK/trace" 'help: help window 0x[0-9A-F]{4} closed' || die "Esc did not close the help window"
xdotool key --clearmodifiers Escape
wait_trace "$WORK/trace" 'DialogBox 2000 result 0' || die "the change-password dialog did not take Esc after help"
xdotool key --clearmodifiers Escape
wait_exit $pid
[ "$STATUS" -eq 1 ] || die "exit status $STATUS, expected 1: $(cat "$WORK/err")"
[ ! -e "$WORK/opened" ] || die "an opener was started: $(cat "$WORK/opened")"

# Without the topic file: the failure box over the dialog, no window.
: > "$WORK/trace"
QMS_HELP_DIR="$WORK/no-help" PATH="$WORK/bin" "$QMSMOV" /c 2>"$WORK/err" &
pid=$!
wait_trace "$WORK/trace" 'win: active 0x' || die "nothing active (second run)"
sleep 0.5
xdotool key --clearmodifiers alt+r
sleep 0.2
xdotool key --clearmodifiers alt+s
wait_trace "$WORK/trace" 'DialogBox 2000 owner' || die "no change-password dialog (second run)"
sleep 0.3
xdotool key --clearmodifiers alt+h
wait_trace "$WORK/trace" 'dialog: MessageBox "ヘルプを起動するのに' || die "no failure box without the topic file"
xdotool key --clearmodifiers Return
sleep 0.2
xdotool key --clearmodifiers Escape
sleep 0.2
xdotool key --clearmodifiers Escape
wait_exit $pid
[ "$STATUS" -eq 1 ] || die "exit status $STATUS, expected 1 (second run)"
! grep -q 'class "WindowsHelp"' "$WORK/trace" || die "a help window without its topic file"
[ ! -e "$WORK/opened" ] || die "an opener was started: $(cat "$WORK/opened")"
echo ok
