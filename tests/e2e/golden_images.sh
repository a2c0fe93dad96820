#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The four dialogs, their lists and system menu, the message boxes, the help
# window and the scrolling no-disc notice, in Japanese and in English (the
# pictures named en-...), drawn by the program under the headless host and
# compared pixel for pixel with the reference pictures in tests/data/golden.
# A picture that differs is kept in the build folder (golden/) with a
# difference picture beside it.
# With QMS_GOLDEN=update (`make golden`) this run's pictures become the
# references instead, and the pictures that changed are named.
source "$(dirname "$0")/lib.sh"
SRC=${QMS_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
REFS="$SRC/tests/data/golden"
OUT="${QMS_BINARY_DIR:-$WORK}/golden"
SHOTS="$WORK/shots"
mkdir -p "$SHOTS"

# A fixed world: only these settings of the program reach the runs.
while read -r name; do unset "$name"; done < <(compgen -e | grep '^QMS_' | grep -v '^QMS_\(WINDIR\|HOST\|SOURCE_DIR\|BINARY_DIR\|GOLDEN\)$' || true)
unset XSCREENSAVER_WINDOW
export QMS_HOST=headless QMS_SCREEN=640x480 QMS_LOCALTIME=2026-04-18T21:30:00 QMS_TICKS=0
export QMS_WAVEOUT=0xFFFFFFFF QMS_HELP_DIR="$SRC/docs/help" QMS_TRACE=host

# scene NAME SCRIPT ARGS...: one run in a fresh Windows folder (with the
# control.ini in $ini when that is set, and with $disc as drive E: when
# that is set), in the language of $lang, ended by the end of its script;
# `snap @x` in SCRIPT makes the picture x, with the language's prefix
# before it in English.
scene() {
  local name=$lang-$1 script=$2 prefix=
  shift 2
  [ "$lang" = en ] && prefix=en-
  export QMS_WINDIR="$WORK/$name/windows"
  mkdir -p "$QMS_WINDIR"
  if [ -n "${ini:-}" ]; then printf '%s' "$ini" | iconv -f UTF-8 -t CP932 > "$QMS_WINDIR/control.ini"; fi
  if [ -n "${disc:-}" ]; then printf '[Drives]\r\nE=cdrom,%s\r\n' "$disc" > "$QMS_WINDIR/drives.ini"; fi
  if [ -n "${ini_folder:-}" ]; then mkdir "$QMS_WINDIR/control.ini"; fi
  # Japanese as the C locale gives it (no QMS_LANG), English as QMS_LANG asks.
  if [ "$lang" = en ]; then export QMS_LANG=en; else unset QMS_LANG; fi
  run "$name" "$(sed "s|^snap @\(.*\)$|snap $SHOTS/$prefix\1.png|" <<< "$script")
end" "$@"
  expect_status 124 "$name" "$name"
}

# Every picture, in the language of $lang.
scenes() {
# The configure dialog, over settings without and with protection (the box
# ticked, its button enabled), and its two lists opened (Tab from OK to each list,
# F4); the change-password dialog in its set form and, over a stored
# password, its change form; its system menu; the message boxes of a wrong
# old password, of two new passwords that differ, of help that cannot start
# and of a settings file that cannot be written; the help window.
ini='' scene configure "wait 100
snap @configure" /c
ini=$protected scene configure-protected "wait 100
snap @configure-protected" /c
ini='' scene order-list "wait 100
key TAB
key TAB
key F4
wait 50
snap @configure-order-list" /c
ini='' scene placement-list "wait 100
key TAB
key TAB
key TAB
key F4
wait 50
snap @configure-placement-list" /c
ini='' scene set-form "wait 100
key alt+R
key alt+S
wait 50
snap @change-password-set
type abc
key TAB
type abd
key RETURN
wait 50
snap @box-different-passwords" /c
ini='' scene menu "wait 100
key alt+R
key alt+S
wait 50
key alt+SPACE
wait 50
snap @change-password-menu" /c
ini=$protected scene change-form "wait 100
key alt+S
wait 50
snap @change-password-change
type wrong
key RETURN
wait 50
snap @box-wrong-old-password" /c
QMS_HELP=fail ini='' scene no-help "wait 100
key alt+R
key alt+S
wait 50
key F1
wait 50
snap @box-no-help" /c
ini='' scene help "wait 100
key alt+R
key alt+S
wait 50
key F1
wait 50
snap @help-window" /c
ini='' ini_folder=1 scene write-error "wait 100
key RETURN
wait 50
snap @box-write-error" /c

# The saver: the no-disc notice at two moments of its scroll; over a
# protected saver the password-entry dialog with a few characters typed and
# a wrong password's notice; the movie toolbox's message boxes.
ini='' scene notice "wait 1000
snap @notice-1s
wait 3500
snap @notice-4500ms" /s
ini=$protected scene password-entry "wait 100
key SPACE
wait 50
type nope
snap @password-entry
key RETURN
wait 50
snap @invalid-password" /s
QMS_MOVIES=no-init ini='' disc="$WORK/disc" scene no-toolbox "wait 100
snap @box-movie-toolbox" /s
QMS_MOVIES=no-enter ini='' disc="$WORK/disc" scene no-movies "wait 100
snap @box-movie-toolbox-enter" /s
}

protected=$'[Screen Saver]\r\nパスワード=kH+&F\r\n[ScreenSaver.QuellMoor Movie]\r\nPWProtected=1\r\n'
# A disc the saver finds; the toolbox fails before any movie on it is read.
mkdir -p "$WORK/disc"
printf '[Define]\r\nNumMovie=1\r\n' > "$WORK/disc/QMMV.SD"
lang=ja scenes
lang=en scenes
# The no-disc notice is in English in both: the same picture, kept once.
for picture in notice-1s notice-4500ms; do
  cmp -s "$SHOTS/$picture.png" "$SHOTS/en-$picture.png" ||
    fail "the no-disc notice differs between the languages ($picture)"
  rm -f "$SHOTS/en-$picture.png"
done

if [ "${QMS_GOLDEN:-check}" = update ] && [ "$FAILED" -ne 0 ]; then
  fail "a run failed, so no reference picture was changed"
  finish
fi
# What the text is drawn with: the font file the program finds (as it looks
# for it) and the rasteriser's packages.
font=$(readlink -f "$(fc-match -f '%{file}' 'IPAGothic:lang=ja')")
drawn_with="$(basename "$font") $(sha256sum < "$font" | cut -d' ' -f1)"
drawn_with+=$(dpkg-query -W -f='; ${Package} ${Version}' libfreetype6 libsdl2-ttf-2.0-0 2>/dev/null || true)
python3 "$(dirname "$0")/golden.py" "${QMS_GOLDEN:-check}" "$SHOTS" "$REFS" "$OUT" "$drawn_with" ||
  fail "pictures differ from the references in $REFS (actual and difference pictures in $OUT)"
finish
