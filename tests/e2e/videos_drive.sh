#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A folder of movies that FFmpeg wrote as a videos drive: the saver plays
# them in name order, a movie copied in plays from the next start, a photo is
# left out and named, nothing is written into the folder, and a folder of
# more than 999 files gives the first 999. qmsmov-disc refuses the photo too.
source "$(dirname "$0")/lib.sh"
DISCTOOL="${QMS_BINARY_DIR:-$(dirname "$QMSMOV")}/qmsmov-disc"
[ -x "$DISCTOOL" ] || { echo "FAIL: $DISCTOOL is missing" >&2; exit 1; }
# Standard error is read whole: the leak checker's summary stays out of it.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0"

videos="$WORK/Videos"
mkdir -p "$videos/sub" "$QMS_WINDIR"
clip() {  # OUT SIZE ARGS...: one second of a test picture at 10 frames a second
  local out=$1 size=$2
  shift 2
  ffmpeg -v error -f lavfi -i "testsrc=size=$size:rate=10:duration=1" "$@" "$out"
}
# Each its own size, so that the trace tells them apart too.
clip "$videos/harbour.mkv" 176x144 -c:v libvpx
clip "$videos/Market.webm" 192x144 -c:v libvpx
clip "$videos/beach.mp4" 160x120 -f lavfi -i sine=duration=1 -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest
clip "$videos/sub/inner.mp4" 128x96 -c:v libx264 -pix_fmt yuv420p
ffmpeg -v error -f lavfi -i testsrc=size=320x240 -frames:v 1 "$videos/photo.jpg"
printf '[Drives]\r\nE=videos,%s\r\n' "$videos" > "$QMS_WINDIR/drives.ini"

snapshot() { (cd "$1" && find . -printf '%p %y %s %T@\n' | sort); }
before=$(snapshot "$videos")

# opened NAME: the host files the movie trace shows opened, in order.
opened() {
  grep -o -E 'OpenMovieFile "E:.MOVIE.[0-9]+\.MOV" = 0, file [0-9]+ \(.*\)' "$WORK/$1.trace" |
    sed -E 's/.*\((.*)\)$/\1/' | sed "s|^$videos/||" | tr '\n' ' '
}

# In order: the names' byte order (capitals first), the photo and the
# sub-folder left out, the first movie again after the last.
QMS_TRACE=movie,drive run first "wait 7500
key A" /s
expect_status 0 "first run" first
[ "$(opened first)" = "Market.webm beach.mp4 harbour.mkv Market.webm " ] || fail "first run played $(opened first)"
expect_trace first 'NewMovieFromFile file 1 = movie 1: 192x144 vp8' "the first movie is Market.webm"
expect_trace first 'drive: E:\\MOVIE\\003.MOV is ".*/harbour.mkv"' "the drive trace numbers the movies"
said="qmsmov: drive E: (\"$videos\"): \"photo.jpg\" is left out: a still picture (mjpeg 320x240), not a movie"
grep -q -F -x "$said" "$WORK/first.err" || fail "the photo is not named: $(cat "$WORK/first.err")"
expect_trace first 'drive: drive E: .*"photo.jpg" is left out: a still picture' "the photo on the drive trace"
[ "$(grep -c . "$WORK/first.err")" -eq 1 ] || fail "standard error says more: $(cat "$WORK/first.err")"
[ "$(snapshot "$videos")" = "$before" ] || fail "the folder changed: $(diff <(echo "$before") <(snapshot "$videos"))"

# A movie copied in between two runs is played at the next.
clip "$videos/dawn.mp4" 144x108 -c:v libx264 -pix_fmt yuv420p
QMS_TRACE=movie run second "wait 10000
key A" /s
expect_status 0 "second run" second
[ "$(opened second)" = "Market.webm beach.mp4 dawn.mp4 harbour.mkv Market.webm " ] ||
  fail "after dawn.mp4 was added: played $(opened second)"

# qmsmov-disc refuses the photo with the same reason.
set +e
"$DISCTOOL" "$WORK/disc" "$videos/photo.jpg" "$videos/beach.mp4" >"$WORK/disc.out" 2>"$WORK/disc.err"
status=$?
set -e
[ "$status" -eq 1 ] || fail "qmsmov-disc with a photo: status $status, expected 1"
grep -q -F "refused $videos/photo.jpg: a still picture (mjpeg 320x240), not a movie" "$WORK/disc.err" ||
  fail "qmsmov-disc does not name the photo: $(cat "$WORK/disc.err")"
[ "$(ls "$WORK/disc/MOVIE")" = "001.MOV" ] || fail "qmsmov-disc's disc holds $(ls "$WORK/disc/MOVIE")"

# More than 999 files: the first 999 by name, the rest named in one line.
many="$WORK/many"
mkdir "$many"
for i in $(seq -w 1 1001); do ln "$videos/dawn.mp4" "$many/m$i.mp4"; done
printf '[Drives]\r\nE=videos,%s\r\n' "$many" > "$QMS_WINDIR/drives.ini"
cp932() { printf '%s' "$1" | iconv -f UTF-8 -t CP932; }
# Always the same movie: number 999.
printf '[ScreenSaver.QuellMoor Movie]\r\n%s=3\r\nMovieNo=999\r\n' "$(cp932 表示順)" > "$QMS_WINDIR/control.ini"
QMS_TRACE=movie,profile run many "key A" /s
expect_status 0 "a thousand files" many
expect_trace many 'GetPrivateProfileInt\("Define", "NumMovie", 0, "E:\\QMMV.SD"\) = 999' "the catalogue counts 999"
expect_trace many "OpenMovieFile \"E:.MOVIE.999.MOV\" = 0, file 1 \\($many/m0999.mp4\\)" "movie 999 is m0999.mp4"
grep -q -F -x "qmsmov: drive E: (\"$many\"): \"m1000.mp4\" and the file after it are left out: a disc holds at most 999 movies" \
  "$WORK/many.err" || fail "the files past 999 are not named: $(cat "$WORK/many.err")"

finish
