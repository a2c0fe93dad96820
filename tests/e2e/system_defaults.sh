#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Settings for a whole machine: a user without control.ini or drives.ini
# plays with the system's (the first $XDG_CONFIG_DIRS/qmsmov that has them);
# the dialog's first OK makes the user's own control.ini from the system's;
# neither the saver nor the dialog ever writes the system's files.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../support/disc.bash"
cp932() { printf '%s' "$1" | iconv -f UTF-8 -t CP932; }
u() { iconv -f CP932 -t UTF-8 "$1"; }

site="$WORK/site/qmsmov" vendor="$WORK/vendor/qmsmov"
export XDG_CONFIG_DIRS="$WORK/site:$WORK/vendor"
mkdir -p "$QMS_WINDIR" "$vendor"
test_disc "$WORK" "$site" 2 TEN.MOV BIG.MOV  # the disc as E:, in the site's drives.ini
# The site's settings: the fixed movie 2 at volume 2, behind a password.
printf '; set by the site\r\n[ScreenSaver.QuellMoor Movie]\r\n%s=3\r\nMovieNo=2\r\n%s=2\r\nPWProtected=1\r\n' \
  "$(cp932 表示順)" "$(cp932 再生音量)" > "$site/control.ini"
# A later folder's settings are not read while the site has its own.
printf '[ScreenSaver.QuellMoor Movie]\r\n%s=7\r\n' "$(cp932 再生音量)" > "$vendor/control.ini"
touch -d '2026-01-01 00:00' "$site"/*.ini
stamp() { stat -c '%Y %s' "$site/control.ini" "$site/drives.ini" | tr '\n' ' '; md5sum "$site"/*.ini | cut -c1-32 | tr '\n' ' '; }
before=$(stamp)

run saver "wait 1000
key SPACE
wait 100
key ESCAPE
wait 100" /s
expect_trace saver 'profile: "control.ini" is not in the Windows folder: the system.s ".*/site/qmsmov/control.ini" is read' \
  "the trace says which file is read"
expect_trace saver 'waveOutSetVolume\(0, 0x49244924\)' "the site's volume 2"
expect_trace saver 'OpenMovieFile "E:.MOVIE.002.MOV" = 0' "the site's fixed movie 2 from the site's drive E:"
expect_trace saver 'DialogBox 2001' "the site's protection asks for the password"
[ ! -e "$QMS_WINDIR/control.ini" ] && [ ! -e "$QMS_WINDIR/drives.ini" ] || fail "the saver wrote the user's files"

# Cancel writes nothing anywhere.
run cancel "wait 100
key ESCAPE" /c
expect_trace cancel 'DialogBox 2003 result 0' "the dialog was cancelled"
[ ! -e "$QMS_WINDIR/control.ini" ] || fail "Cancel made the user's control.ini"

# The dialog shows the site's settings; OK after picking random makes the
# user's file from the site's, its comment kept, for the user alone.
run ok "wait 100
key TAB
key TAB
key HOME
key DOWN
key RETURN" /c
expect_trace ok 'DialogBox 2003 result 1' "OK"
expected="; set by the site"$'\r\n'"[ScreenSaver.QuellMoor Movie]"$'\r\n'"表示順=1"$'\r\n'"MovieNo=2"$'\r\n'
expected+="再生音量=2"$'\r\n'"PWProtected=1"$'\r\n'"表示位置=0"$'\r\n'
[ "$(u "$QMS_WINDIR/control.ini")" = "${expected%$'\n'}" ] || fail "the user's control.ini: $(u "$QMS_WINDIR/control.ini" | cat -A)"
[ "$(stat -c %a "$QMS_WINDIR/control.ini")" = 600 ] || fail "the user's control.ini is not the user's alone"

# From now on the user's settings count (order random), with the site's drives still.
QMS_TRACE=profile,movie,drive run again "wait 1000" /s
expect_no_trace again 'control.ini" is not in the Windows folder' "the user's control.ini is read"
expect_trace again 'drive map from drives.ini: E=4,.*/disc' "the site's drives.ini still maps E:"
expect_trace again 'GetPrivateProfileInt\("ScreenSaver.QuellMoor Movie", "表示順", 0, "control.ini"\) = 1' "random"
[ "$(stamp)" = "$before" ] || fail "the site's files were written: $(stamp), were $before"
finish
