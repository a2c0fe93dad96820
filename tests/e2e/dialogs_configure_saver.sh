#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The configure dialog and the password dialogs, clicked and typed as a
# person would; then the saver asks for the password that was set.
source "$(dirname "$0")/lib.sh"
INI="$QMS_WINDIR/control.ini"
u() { iconv -f CP932 -t UTF-8 "$INI"; }

# /c: pick "ランダム", tick the password box, set the password "Hello" (typed
# again as "hello"), two steps right on the volume bar, OK.
run conf "wait 100
click 200 96
click 200 127
click 104 198
click 280 228
type Hello
key TAB
type hello
key RETURN
click 292 152
click 292 152
dump
key RETURN" /c
expect_status 1 "configure" conf
expect_trace conf 'DialogBox 2000 result 1' "the change-password dialog stored the password"
expect_trace conf 'dump: .*id 1 class button text "&OK" default' "the focus is back on OK"
expect_no_trace conf 'Hello|hello|HELLO' "the typed password"
expected=$(printf '[Screen Saver]\r\nパスワード=kH+&F\r\n[ScreenSaver.QuellMoor Movie]\r\n表示順=1\r\n表示位置=0\r\n再生音量=7\r\nMovieNo=0\r\nPWProtected=1\r\n')
[ "$(u)" = "$expected" ] || fail "control.ini after OK: $(u | cat -A)"
before=$(md5sum < "$INI")

# /c then Cancel after changing everything: nothing is written.
run cancel "wait 100
click 200 96
click 200 112
click 104 198
click 178 152
key ESCAPE" /c
expect_status 1 "configure cancel" cancel
[ "$(md5sum < "$INI")" = "$before" ] || fail "Cancel changed control.ini"

# /s with protection on: a wrong password brings the notice and the saver runs on.
run wrong "wait 100
key SPACE
wait 50
type nope
key RETURN
wait 50
dump
key RETURN
wait 50" /s
expect_status 124 "saver after a wrong password" wrong
expect_trace wrong 'DialogBox 2002 owner' "the invalid-password notice"
expect_trace wrong 'DialogBox 2001 result 0' "the saver goes on"
expect_no_trace wrong 'nope' "the typed password"

# The right one, in other letter case, ends it.
run right "wait 100
key SPACE
wait 50
type HELLO
key RETURN" /s
expect_status 0 "saver with the right password" right
expect_trace right 'DialogBox 2001 result 1' "accepted"
[ "$(md5sum < "$INI")" = "$before" ] || fail "the saver changed control.ini"

finish
