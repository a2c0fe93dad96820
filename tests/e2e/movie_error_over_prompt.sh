#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A movie that cannot be opened while the password prompt is up: its error
# box comes up over the prompt and takes the keyboard, Enter closes it, the
# prompt has the keyboard again and the right password ends the saver.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../support/disc.bash"
test_disc "$WORK" "$QMS_WINDIR" 3 TEN.MOV BIG.MOV   # movie 3 is missing
# In order from 3 on: 001, then 002, then the missing 003 at 13.5 s. Protection
# on without a stored password: the empty entry is the right one.
printf '[ScreenSaver.QuellMoor Movie]\r\nMovieNo=3\r\nPWProtected=1\r\n' > "$QMS_WINDIR/control.ini"

run prompt "wait 12000
key A
wait 2000
type zz
dump
key RETURN
wait 100
dump
key RETURN" /s
expect_status 0 "the right password after the box" prompt
expect_trace prompt 'dialog: MessageBox "OpenMovieFile Error!"' "the error box"
# The first dump: the box is active, its OK has the focus; the prompt is not active.
dumps=$(grep -n ' dump: windows:' "$WORK/prompt.trace" | cut -d: -f1)
first=$(echo "$dumps" | sed -n 1p)
second=$(echo "$dumps" | sed -n 2p)
[ -n "$first" ] && [ -n "$second" ] || fail "two dumps"
sed -n "${first},$((second - 1))p" "$WORK/prompt.trace" > "$WORK/dump1"
sed -n "${second},\$p" "$WORK/prompt.trace" | grep ' dump: ' > "$WORK/dump2"
grep -q -E 'class #32770MessageBox text "ERROR" .*active' "$WORK/dump1" || fail "the box is not active over the prompt"
grep -q -E 'id 1 class button text "OK" .*focus' "$WORK/dump1" || fail "the box's OK has no focus"
grep -q -E 'class #32770 text .*active' "$WORK/dump1" && fail "the prompt kept the activation"
# The second: the box is gone, the prompt is active with the focus in its field.
grep -q '#32770MessageBox' "$WORK/dump2" && fail "Enter did not close the box"
grep -q -E 'class #32770 text .*active' "$WORK/dump2" || fail "the prompt is not active again"
grep -q -E 'id 107 class edit .*focus' "$WORK/dump2" || fail "the password field has no focus"
expect_trace prompt 'MessageBox result 1' "Enter closed the box"
expect_trace prompt 'DialogBox 2001 result 1' "the typed keys did not reach the field: the empty entry is right"

finish
