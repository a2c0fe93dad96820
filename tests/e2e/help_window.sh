#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Help from the change-password dialog opens the saver's own help window,
# with no program on the PATH to open anything: F1 shows the shipped topic
# above the dialog (its caption, the topic's title, the text), the arrow keys
# scroll the text under the title, Esc closes the window and the dialog has
# the keyboard again. Help that cannot start (QMS_HELP=fail, or no topic
# file) gives the dialog's "not enough memory" box instead.
source "$(dirname "$0")/lib.sh"
export QMS_TRACE=host,win,dialog,help,dump
SNAPS="${QMS_BINARY_DIR:-$WORK}/help-snapshots"
mkdir -p "$SNAPS" "$WORK/bin"
rm -f "$SNAPS"/*.png
# Only what the script itself needs: no desktop opener, no browser.
ln -s "$(command -v timeout)" "$WORK/bin/timeout"

PATH="$WORK/bin" run help "wait 100
key alt+R
key alt+S
wait 50
key F1
wait 50
snap $SNAPS/help-window.png
dump
key DOWN
key DOWN
key DOWN
wait 50
snap $SNAPS/help-scrolled.png
key ESCAPE
wait 50
dump
key ESCAPE
key ESCAPE" /c
expect_status 1 "help run" help
expect_trace help 'help: WinHelp "control.hlp" context 9000 from a window: .*/control-9000.html$' "the topic file read"
expect_trace help 'help: help window 0x[0-9A-F]{4}: "スクリーン セーバーのパスワードの設定", [0-9]+ rows' "the topic shown"
expect_trace help 'help: help window 0x[0-9A-F]{4} shows row 4 of ' "three rows down"
expect_trace help 'help: help window 0x[0-9A-F]{4} closed' "Esc closes it"
expect_no_trace help 'MessageBox' "no failure box"

python3 - "$WORK/help.trace" "$SNAPS" "$(dirname "$0")" <<'PY' || fail "help window snapshots (kept in $SNAPS)"
import re
import sys

sys.path.insert(0, sys.argv[3])
from png import Snapshot

trace = open(sys.argv[1], encoding='utf-8').read().split('\n')
failures = []
created = {}
for line in trace:
    m = re.search(r' win: CreateWindowEx (0x[0-9A-F]{4}) class "([^"]*)" .*\((-?\d+),(-?\d+)\)-\((-?\d+),(-?\d+)\)$', line)
    if m:
        created[m[1]] = (m[2], tuple(int(v) for v in m.groups()[2:]))
help_handle = next(h for h, (cls, _) in created.items() if cls == 'WindowsHelp')
l, t, r, b = created[help_handle][1]
bar = next(rect for h, (cls, rect) in created.items()
           if cls == 'scrollbar' and rect[0] >= l and rect[2] <= r and rect[1] >= t and rect[3] <= b)

# The dumps: the first with the help window on top, active, with the focus;
# the second, after Esc, without it and with the dialog active again.
dumps, cur = [], None
for line in trace:
    if ' dump: windows:' in line:
        cur = []
        dumps.append(cur)
    elif ' dump: ' in line and cur is not None:
        cur.append(line.split(' dump: ', 1)[1])
if len(dumps) != 2:
    failures.append(f'{len(dumps)} dumps, expected 2')
else:
    tops = [d for d in dumps[0] if d.startswith('  0x')]
    if not (tops and tops[0].startswith(f'  {help_handle} id 0 class WindowsHelp text "')
            and tops[0].endswith('visible enabled focus active')):
        failures.append(f'the help window is not the top window with the keyboard: {tops}')
    if not any('class scrollbar' in d for d in dumps[0]):
        failures.append('no scroll bar in the help window')
    if any('WindowsHelp' in d for d in dumps[1]):
        failures.append('the help window is still there after Esc')
    active = [d for d in dumps[1] if d.endswith(' active')]
    if not (active and 'パスワードの設定' in active[0]):
        failures.append(f'after Esc the active window is {active}')

shot = Snapshot(f'{sys.argv[2]}/help-window.png')
scrolled = Snapshot(f'{sys.argv[2]}/help-scrolled.png')
px = lambda s, x, y: s.pixel(x, y).hex()
BLACK, WHITE, BLUE = '000000', 'ffffff', '000080'
# The caption: a dark blue band with white text in it, below the top frame.
band = {px(shot, x, y) for y in range(t + 4, t + 23) for x in range(l + 30, r - 8)}
if BLUE not in band or WHITE not in band:
    failures.append(f'caption band colours {sorted(band)}')
# The client area: white, the topic's title in black on its first row, a
# black line under the title across the window, black text below it.
cl, ct, cr = l + 4, t + 24, r - 4
title = {px(shot, x, y) for y in range(ct + 4, ct + 20) for x in range(cl, cr)}
if title != {BLACK, WHITE}:
    failures.append(f'title row colours {sorted(title)}, expected black on white')
sep = bar[1] - 1  # the bar starts under the line
if {px(shot, x, sep) for x in range(cl, bar[0])} != {BLACK}:
    failures.append(f'no black line under the title at row {sep}')
text_top, line = bar[1] + 4, 16
def strip(s, top):
    return [px(s, x, y) for y in range(top, top + line) for x in range(cl, bar[0])]
if BLACK not in strip(shot, text_top):
    failures.append('no text on the first row')
# Scrolled by three rows: the fourth row now stands first; the title stays.
if strip(scrolled, text_top) != strip(shot, text_top + 3 * line):
    failures.append('the text did not move up by three rows')
if strip(scrolled, ct + 4) != strip(shot, ct + 4):
    failures.append('the title moved with the text')
# The scroll bar's thumb moved down.
def thumb_rows(s):
    x = (bar[0] + bar[2]) // 2
    return [y for y in range(bar[1] + 17, bar[3] - 17) if px(s, x, y) == 'ffffff']
if not thumb_rows(shot) or not thumb_rows(scrolled) or min(thumb_rows(scrolled)) <= min(thumb_rows(shot)):
    failures.append('the scroll bar thumb did not move down')
for f in failures:
    print('FAIL:', f)
sys.exit(1 if failures else 0)
PY

# Help that cannot start, and help without its topic file: the box, no window.
BOX="wait 100
key alt+R
key alt+S
wait 50
key alt+H
wait 50
key RETURN
key ESCAPE
key ESCAPE"
QMS_HELP=fail run box-fail "$BOX" /c
expect_status 1 "help that cannot start" box-fail
QMS_HELP_DIR="$WORK/no-help" run box-missing "$BOX" /c
expect_status 1 "help without its topic file" box-missing
for how in fail missing; do
  expect_trace "box-$how" 'dialog: MessageBox "ヘルプを起動するのに必要なメモリが足りません' "the failure box ($how)"
  expect_no_trace "box-$how" 'class "WindowsHelp"' "no help window ($how)"
  expect_no_trace "box-$how" 'HELP_QUIT' "no HELP_QUIT after a failed request ($how)"
done

finish
