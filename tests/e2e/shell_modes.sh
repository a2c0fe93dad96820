#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The command line picks the mode; each mode ends with its own status.
source "$(dirname "$0")/lib.sh"

# Saver mode: a key ends it with 0.
for cmd in /s -s s /S -S S; do
  run saver "wait 200
key A" "$cmd"
  expect_status 0 "saver '$cmd'" saver
  expect_trace saver 'class "WindowsScreenSaverClass"' "saver '$cmd' window"
  expect_trace saver 'PostQuitMessage 0' "saver '$cmd' quit"
done

# Configure mode: "/c" owned by the active window, anything else without owner; 1 on the way out.
for cmd in /c -c c /C; do
  run conf "wait 100
key ESCAPE" "$cmd"
  expect_status 1 "configure '$cmd'" conf
  expect_trace conf 'DialogBox 2003 owner 0x0000' "configure '$cmd' dialog"
done
run none "wait 100
key ESCAPE"
expect_status 1 "empty command line" none
expect_trace none 'DialogBox 2003 owner 0x0000' "empty command line opens the dialog"
for cmd in "" " /s" "/s " "/s x" "/x" "--help"; do
  run other "wait 100
key ESCAPE" "$cmd"
  expect_status 1 "other '$cmd'" other
  expect_trace other 'DialogBox 2003' "other '$cmd' dialog"
  expect_no_trace other 'WindowsScreenSaverClass' "other '$cmd' makes no saver"
done
# A blank inside the arguments is part of the command line: "/s x" is not saver mode.
run twowords "wait 100
key ESCAPE" /s x
expect_status 1 "two words" twowords

# The command line on the host trace: quoted and escaped, so that a line
# break cannot forge a trace line and bytes that are not UTF-8 show as \xNN.
run forged "wait 100
key ESCAPE" $'/c\n0 host: exit 0' $'\xff"\xc3\xa9'
expect_status 1 "a command line with a line break" forged
expect_trace forged '^[0-9]+ host: start: host headless, command line "/c\\x0A0 host: exit 0 \\xFF\\x22é"$' \
  "the command line, escaped"
[ "$(grep -c -E '^[0-9]+ host: exit' "$WORK/forged.trace")" -eq 1 ] || fail "the command line forged a trace line"
iconv -f UTF-8 -t UTF-8 "$WORK/forged.trace" >/dev/null 2>&1 || fail "the trace is not UTF-8"

# The configure dialog: OK with Enter ends with 1 as well.
run ok "wait 100
key RETURN" /c
expect_status 1 "configure OK" ok
expect_trace ok 'EndDialog 0x[0-9A-F]{4} 1' "OK ends the dialog with TRUE"

finish
