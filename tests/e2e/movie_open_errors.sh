#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A movie that cannot be played keeps its "OpenMovieFile Error!" box, and
# standard error and the movie trace say which file and why; neither shows
# the password.
source "$(dirname "$0")/lib.sh"
MKDISC="${QMS_BINARY_DIR:-$(dirname "$QMSMOV")}/mkdemodisc"
[ -x "$MKDISC" ] || { echo "FAIL: $MKDISC is missing" >&2; exit 1; }
"$MKDISC" --test-fixtures "$WORK/fixtures" >/dev/null

cp932() { printf '%s' "$1" | iconv -f UTF-8 -t CP932; }

# use_disc FOLDER [FILE]: a disc of one movie in FOLDER (as E:), FILE as
# its movie (none: the movie is missing); protection on, password "Hello".
use_disc() {
  rm -rf "$QMS_WINDIR" "$1"
  mkdir -p "$QMS_WINDIR" "$1/MOVIE"
  printf '[Define]\r\nNumMovie=1\r\n' > "$1/QMMV.SD"
  [ -z "${2:-}" ] || cp "$2" "$1/MOVIE/001.MOV"
  printf '[Drives]\r\nE=cdrom,%s\r\n' "$1" > "$QMS_WINDIR/drives.ini"
  printf '[Screen Saver]\r\n%s=kH+&F\r\n[ScreenSaver.QuellMoor Movie]\r\nPWProtected=1\r\n' \
    "$(cp932 パスワード)" > "$QMS_WINDIR/control.ini"
}

printf 'plain text, not a movie\r\n%.0s' {1..100} > "$WORK/text.mov"
odd=$'disc\x1b[31m\tred \xff'   # a folder name with control characters, not UTF-8
odd_shown='disc\x1B[31m\x09red \xFF'

# name | folder | movie file | what standard error must say
cases=(
  "missing|$WORK/disc1||E:\\MOVIE\\001.MOV: file not found"
  "text|$WORK/disc2|$WORK/text.mov|E:\\MOVIE\\001.MOV ($WORK/disc2/MOVIE/001.MOV): not a movie"
  "novideo|$WORK/disc3|$WORK/fixtures/NOVIDEO.MOV|E:\\MOVIE\\001.MOV ($WORK/disc3/MOVIE/001.MOV): no video track"
  "oddname|$WORK/$odd|$WORK/text.mov|E:\\MOVIE\\001.MOV ($WORK/$odd_shown/MOVIE/001.MOV): not a movie"
)
for c in "${cases[@]}"; do
  IFS='|' read -r -d '' name folder file want <<<"$c" || true
  want=${want%$'\n'}
  use_disc "$folder" "$file"
  # The box, closed by Enter; then the prompt, and the right password.
  run "$name" "wait 500
key RETURN
wait 100
key A
type Hello
key RETURN" /s
  expect_status 0 "$name: the saver ends with the password" "$name"
  [ "$(grep -c 'OpenMovieFile Error!' "$WORK/$name.trace")" -eq 1 ] || fail "$name: one OpenMovieFile Error! box"
  expect_trace "$name" 'DialogBox 2001 result 1' "$name: the password ends the saver"
  line="qmsmov: cannot play the movie $want"
  grep -q -x -F -- "$line" "$WORK/$name.err" || fail "$name: standard error lacks '$line': $(cat "$WORK/$name.err")"
  why=${want##*: }
  [ "$(grep -c -F -- "movie: OpenMovieFile \"E:\\MOVIE\\001.MOV\" = " "$WORK/$name.trace")" -eq 1 ] ||
    fail "$name: one trace line of the failed open"
  grep -q -F -- "($why" "$WORK/$name.trace" || fail "$name: the movie trace lacks why ($why)"
  for secret in Hello HELLO 'kH+&F'; do
    if grep -q -F -- "$secret" "$WORK/$name.err" "$WORK/$name.trace"; then fail "$name: the password shows"; fi
  done
done
# The odd folder's name reaches neither standard error nor the trace raw.
if grep -q -F -- "$odd" "$WORK/oddname.err" "$WORK/oddname.trace"; then fail "oddname: the raw folder name"; fi
finish
