#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The interface language: chosen by the locale variables (as gettext reads
# them) and by QMS_LANG; the same keys doing the same in both languages,
# with the same trace but for the texts shown; a password typed in Japanese
# under the English dialog opening the Japanese saver; the English help page.
source "$(dirname "$0")/lib.sh"
SRC=${QMS_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}

# language ENV...: the language of the configure dialog (its caption, in the
# dump) in a run with only ENV of the locale variables and QMS_LANG set.
language() {
  printf 'wait 100\ndump\n' > "$WORK/lang.script"
  rm -rf "$WORK/lang"
  env -u LANG -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u QMS_LANG "$@" QMS_WINDIR="$WORK/lang" \
    QMS_SCRIPT="$WORK/lang.script" QMS_TRACE=dump QMS_TRACE_FILE="$WORK/lang.trace" \
    timeout 60 "$QMSMOV" /c 2>"$WORK/lang.err" || true
  if grep -q 'class #32770 text "Quellmoor Saver\[Movie\]の設定"' "$WORK/lang.trace"; then
    echo ja
  elif grep -q 'class #32770 text "Quellmoor Saver\[Movie\] Setup"' "$WORK/lang.trace"; then
    echo en
  else
    echo "none ($(head -c 200 "$WORK/lang.err"))"
  fi
}

# Each locale variable, the order among them, and QMS_LANG over all of them.
while IFS='|' read -r want vars; do
  [ -n "$want" ] || continue
  # shellcheck disable=SC2086 # the assignments are words
  got=$(language $vars)
  [ "$got" = "$want" ] || fail "language with \"$vars\": $got, expected $want"
done <<'CASES'
ja|
ja|LANG=C
ja|LANG=POSIX
ja|LANG=C.UTF-8
ja|LANG=ja_JP.UTF-8
en|LANG=en_US.UTF-8
en|LANG=de_DE.UTF-8
en|LC_MESSAGES=en_GB.UTF-8 LANG=ja_JP.UTF-8
ja|LC_MESSAGES=ja_JP.UTF-8 LANG=en_US.UTF-8
ja|LC_ALL=ja_JP.UTF-8 LC_MESSAGES=en_US.UTF-8
en|LC_ALL=fr_FR.UTF-8 LANG=ja_JP.UTF-8
ja|LC_ALL=C LANG=en_US.UTF-8
en|LANGUAGE=en LANG=ja_JP.UTF-8
ja|LANGUAGE=fr:ja LC_ALL=de_DE.UTF-8
ja|LANGUAGE=en LANG=C.UTF-8
ja|LANGUAGE=en_US:en
ja|QMS_LANG=ja LANGUAGE=en LC_ALL=en_US.UTF-8
en|QMS_LANG=en
en|QMS_LANG=en LANGUAGE=ja LANG=ja_JP.UTF-8
ja|QMS_LANG= LANG=ja_JP.UTF-8
CASES

# A QMS_LANG that names no language of the program: said, and status 2.
for bad in fr EN english ja_JP; do
  QMS_LANG=$bad run "bad-$bad" "wait 100" /c
  expect_status 2 "QMS_LANG=$bad" "bad-$bad"
  grep -q "^qmsmov: QMS_LANG must be ja or en, not \"$bad\"$" "$WORK/bad-$bad.err" ||
    fail "QMS_LANG=$bad: no message that says so: $(head -c 200 "$WORK/bad-$bad.err")"
done

# same_run NAME SCRIPT ARGS...: the run in the C locale, with QMS_LANG=ja and
# with QMS_LANG=en, each in a fresh Windows folder holding $ini (CP932).
same_run() {
  local name=$1 script=$2 lang
  shift 2
  for lang in c ja en; do
    export QMS_WINDIR="$WORK/$name-$lang"
    mkdir -p "$QMS_WINDIR"
    printf '%s' "$ini" | iconv -f UTF-8 -t CP932 > "$QMS_WINDIR/control.ini"
    if [ "$lang" = c ]; then unset QMS_LANG; else export QMS_LANG=$lang; fi
    run "$name-$lang" "$script" "$@"
    unset QMS_LANG
  done
}

# texts_aside TRACE: the trace with the texts that are shown taken out: the
# texts of message boxes and of the dump, and the places of a message box's
# windows, which it sizes to its text.
texts_aside() {
  # A text of several lines is one line of the dump (the trace writes it as it is).
  awk 'NR > 1 && !/^[0-9]+ / { line = line "\\n" $0; next } NR > 1 { print line } { line = $0 } END { print line }' "$1" |
  awk '/ dialog: MessageBox "/ { box = 1; sub(/MessageBox ".*" caption ".*" type/, "MessageBox <text> type") }
       / dialog: MessageBox result/ { box = 0 }
       box && / win: CreateWindowEx / { sub(/ \([-0-9]+,[-0-9]+\)-\([-0-9]+,[-0-9]+\)$/, " <place>") }
       / dump: / { sub(/ text ".*" /, " text <text> ") }
       { print }'
}

# compare NAME: the C locale's trace is the Japanese one, byte for byte; the
# English one is the same but for the texts shown (and so is control.ini).
compare() {
  cmp -s "$WORK/$1-c.trace" "$WORK/$1-ja.trace" ||
    fail "$1: QMS_LANG=ja differs from the C locale: $(diff "$WORK/$1-c.trace" "$WORK/$1-ja.trace" | head -6)"
  if ! diff <(texts_aside "$WORK/$1-ja.trace") <(texts_aside "$WORK/$1-en.trace") > "$WORK/$1.diff"; then
    fail "$1: the English trace differs in more than the texts shown: $(head -20 "$WORK/$1.diff")"
  fi
  cmp -s "$WORK/$1-ja.trace" "$WORK/$1-en.trace" && fail "$1: the English run showed no English"
  cmp -s "$WORK/$1-ja/control.ini" "$WORK/$1-en/control.ini" ||
    fail "$1: control.ini differs between the languages"
}

# The configure dialog by its mnemonics: the check box, the change-password
# dialog and its fields, two new passwords that differ (the box, closed
# again), a Japanese password in both fields; then Tab to each list, an item
# down in each, the volume bar and OK.
export QMS_TRACE=all
ini='' same_run configure "wait 100
key alt+R
key alt+S
wait 50
key alt+N
type abc
key alt+R
type abd
key RETURN
wait 50
key RETURN
wait 50
key alt+N
type パス
key alt+R
type パス
key RETURN
wait 50
dump
key TAB
key TAB
key DOWN
key TAB
key DOWN
key TAB
key RIGHT
key alt+N
dump
key RETURN" /c
for lang in c ja en; do
  expect_status 1 "configure ($lang)" "configure-$lang"
  expect_trace "configure-$lang" 'DialogBox 2000 result 1' "configure ($lang): the password stored"
  expect_trace "configure-$lang" 'DialogBox 2003 result 1' "configure ($lang): OK"
done
compare configure
expect_trace configure-en 'MessageBox "The new password and the retyped new password do not match' \
  "the English box of passwords that differ"
stored=$(iconv -f CP932 -t UTF-8 "$WORK/configure-en/control.ini")
for line in '表示順=1' '表示位置=1' '再生音量=6' 'PWProtected=1'; do
  grep -qx "$line"$'\r' <<< "$stored" || fail "English dialog: control.ini lacks $line: $stored"
done

# The password set under the English dialog, in the Japanese saver (the
# original's language, in the C locale): a wrong one gets its notice, the
# Japanese one ends the saver.
mkdir -p "$WORK/saver"
cp "$WORK/configure-en/control.ini" "$WORK/saver/control.ini"
QMS_WINDIR="$WORK/saver" QMS_TRACE=dialog,dump run saver-ja "wait 100
key SPACE
wait 50
dump
type パズ
key RETURN
wait 50
key RETURN
wait 50
key SPACE
wait 50
type パス
key RETURN
wait 50" /s
expect_status 0 "the Japanese password in the Japanese saver" saver-ja
expect_trace saver-ja 'class static text "パスワード:"' "the saver's prompt is the Japanese one"
expect_trace saver-ja 'DialogBox 2002 owner' "a wrong password gets its notice"
expect_trace saver-ja 'DialogBox 2001 result 1' "the password typed in Japanese opens the saver"

# The saver's password prompt and its notice, in both languages: the same
# trace but for the texts.
ini=$'[Screen Saver]\r\nパスワード=kH+&F\r\n[ScreenSaver.QuellMoor Movie]\r\nPWProtected=1\r\n' same_run saver "wait 100
key SPACE
wait 50
dump
type nope
key RETURN
wait 50
dump
key RETURN
wait 50
key ESCAPE
wait 50" /s
compare saver
expect_trace saver-en 'class static text "The password is not correct\.$' \
  "the English notice of a wrong password"

# Help: the English page beside the Japanese one, read in English; a help
# folder without it gives the Japanese page.
help="wait 100
key alt+R
key alt+S
wait 50
key F1
wait 50
key ESCAPE
key ESCAPE
key ESCAPE"
export QMS_TRACE=help QMS_WINDIR="$WORK/help"
QMS_LANG=en QMS_HELP_DIR="$SRC/docs/help" run help-en "$help" /c
expect_trace help-en 'WinHelp "control.hlp" context 9000 from a window: .*/control-9000\.en\.html$' "the English page read"
expect_trace help-en 'help window 0x[0-9A-F]{4}: "Setting the Screen Saver Password"' "the English topic shown"
QMS_HELP_DIR="$SRC/docs/help" run help-ja "$help" /c
expect_trace help-ja 'from a window: .*/control-9000\.html$' "the Japanese page read in the C locale"
mkdir -p "$WORK/japanese-only"
cp "$SRC/docs/help/control-9000.html" "$WORK/japanese-only/"
QMS_LANG=en QMS_HELP_DIR="$WORK/japanese-only" run help-fallback "$help" /c
expect_trace help-fallback 'from a window: .*/japanese-only/control-9000\.html$' "no English page: the Japanese one"
expect_trace help-fallback 'help window 0x[0-9A-F]{4}: "スクリーン セーバーのパスワードの設定"' "the Japanese topic shown"

finish
