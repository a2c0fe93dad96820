#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The full trace of a password typed, stored and checked tells nothing of the
# password: runs that differ only in the password's length give the same lines.
source "$(dirname "$0")/lib.sh"
INI="$QMS_WINDIR/control.ini"
mkdir -p "$QMS_WINDIR"

# same NAME-A NAME-B WHAT: the two traces are the same, line for line.
same() {
  if ! cmp -s "$WORK/$1.trace" "$WORK/$2.trace"; then
    fail "$3: the traces differ: $(diff "$WORK/$1.trace" "$WORK/$2.trace" | head -20)"
  fi
}

# /c: set a password of 1 byte or of 16 (typed, a mistake rubbed out, typed
# again), then open the dialog again and type an old password key by key, as
# a display gives keys one at a time: 2 keys, or 22 (past the field's limit
# of 20) and a Backspace.
set_password() {  # NAME TEXT KEYS
  rm -f "$INI"
  run "$1" "wait 100
click 104 198
click 280 228
type $2
key BACK
key TAB
type ${2%?}
key RETURN
wait 50
click 280 228
$3
key TAB
key ESCAPE
key ESCAPE" /c
  expect_status 1 "configure, password $1" "$1"
  expect_trace "$1" 'DialogBox 2000 result 1' "the password $1 was stored"
}
set_password short 'ab' 'key X
key Y'
set_password long 'abcdefghijklmnopq' "$(for k in A B C D E F G H I J K L M N O P Q R S T U V; do echo "key $k"; done)
key BACK"
same short long "setting passwords of 1 and 16 bytes"
expect_trace short '^[0-9]+ profile: WritePrivateProfileString\("Screen Saver", "パスワード", <hidden>, "control.ini"\) = 1$' \
  "the stored password is written without its length"
expect_trace short '^[0-9]+ profile: GetPrivateProfileString\("Screen Saver", "パスワード", <hidden>, 21, "control.ini"\) = <hidden>$' \
  "the stored password is read without its length"
expect_no_trace short 'password field|text of|bytes' "lines about the typed password"

# /s with protection on and a stored password: wrong passwords of 3 and 12
# bytes, each followed by its notice's OK.
printf '[Screen Saver]\r\nパスワード=kH+&F\r\n[ScreenSaver.QuellMoor Movie]\r\nPWProtected=1\r\n' |
  iconv -f UTF-8 -t CP932 > "$INI"
for guess in abc abcdefghijkl; do
  run "wrong-$guess" "wait 100
key SPACE
wait 50
type $guess
key LEFT
key DELETE
key RETURN
wait 50
key RETURN
wait 50" /s
  expect_status 124 "saver after the wrong password $guess" "wrong-$guess"
  expect_trace "wrong-$guess" 'DialogBox 2001 result 0' "the wrong password $guess"
done
same wrong-abc wrong-abcdefghijkl "wrong passwords of 3 and 12 bytes"

finish
