#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# qmsmov-disc: a disc made from MP4, MKV and QuickTime files that FFmpeg
# wrote, with files it must refuse among them; the saver then plays the disc
# in order and by hour. Usage errors write nothing.
source "$(dirname "$0")/lib.sh"
DISCTOOL="${QMS_BINARY_DIR:-$(dirname "$QMSMOV")}/qmsmov-disc"
[ -x "$DISCTOOL" ] || { echo "FAIL: $DISCTOOL is missing" >&2; exit 1; }

in="$WORK/in"
mkdir -p "$in/sub" "$WORK/small"
clip() {  # OUT ARGS...: one second of a test picture at 10 frames a second
  local out=$1
  shift
  ffmpeg -v error -f lavfi -i testsrc=size=160x120:rate=10:duration=1 "$@" "$out"
}
clip "$in/a.mp4" -f lavfi -i sine=duration=1 -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest
clip "$in/b.mkv" -c:v libvpx
clip "$in/sub/c.mov" -f lavfi -i sine=duration=1 -c:v qtrle -c:a pcm_s16be -shortest
ffmpeg -v error -f lavfi -i sine=duration=1 "$in/sound.m4a"
echo "not a movie" > "$in/notes.txt"
ln -s a.mp4 "$in/link.mp4"
printf '# the QuickTime one, mornings\r\n\r\n9-11 c.mov\r\n' > "$in/sub/list"

disctool() {  # NAME ARGS...: status in $STATUS, output in $WORK/NAME.out and .err
  local name=$1
  shift
  set +e
  "$DISCTOOL" "$@" >"$WORK/$name.out" 2>"$WORK/$name.err"
  STATUS=$?
  set -e
}

# Usage errors: status 2 and no OUT.
for i in $(seq 1000); do echo "../a.mp4"; done > "$in/sub/thousand"
mkdir "$WORK/full" && echo keep > "$WORK/full/mine"
while IFS='|' read -r what args; do
  rm -rf "$WORK/bad"
  # shellcheck disable=SC2086
  disctool bad $args
  [ "$STATUS" -eq 2 ] || fail "$what: status $STATUS, expected 2"
  [ ! -e "$WORK/bad" ] || fail "$what: $WORK/bad was made"
done <<EOF
no arguments|
no FILE|$WORK/bad
hour 0|$WORK/bad --hours 0-5 $in/a.mp4
past midnight|$WORK/bad --hours 22-2 $in/a.mp4
hour 24|$WORK/bad --hours 9-24 $in/a.mp4
not a window|$WORK/bad --hours morning $in/a.mp4
--hours with no FILE after it|$WORK/bad $in/a.mp4 --hours 9-17
unknown option|$WORK/bad --copy $in/a.mp4
more files than a disc numbers|$WORK/bad --list $in/sub/thousand
a list that cannot be read|$WORK/bad --list $in/none
EOF
disctool full "$WORK/full" "$in/a.mp4"
[ "$STATUS" -eq 2 ] || fail "a folder that is not empty: status $STATUS, expected 2"
[ "$(ls -A "$WORK/full")" = mine ] && [ "$(cat "$WORK/full/mine")" = keep ] || fail "the full folder was changed"

# The disc: two files refused, the rest numbered in order, hard links to the
# files themselves (a symbolic link is followed), the catalogue with the windows.
disc="$WORK/disc"
disctool make "$disc" "$in/a.mp4" --hours 13-15 "$in/b.mkv" "$in/sound.m4a" "$in/notes.txt" \
  "$in/link.mp4" --list "$in/sub/list"
[ "$STATUS" -eq 1 ] || fail "disc with refused files: status $STATUS, expected 1 ($(cat "$WORK/make.err"))"
grep -q "refused $in/sound.m4a: no video track" "$WORK/make.err" || fail "the sound-only file is not named"
grep -q "refused $in/notes.txt: not a movie" "$WORK/make.err" || fail "the text file is not named"
[ "$(cd "$disc" && ls -A | tr '\n' ' ')" = "MOVIE QMMV.SD " ] || fail "the disc holds $(ls -A "$disc")"
[ "$(ls "$disc/MOVIE" | tr '\n' ' ')" = "001.MOV 002.MOV 003.MOV 004.MOV " ] || fail "movies: $(ls "$disc/MOVIE")"
n=1
for src in a.mp4 b.mkv a.mp4 sub/c.mov; do
  placed="$disc/MOVIE/00$n.MOV"
  [ ! -L "$placed" ] && [ "$(stat -c %i "$placed")" = "$(stat -c %i "$in/$src")" ] ||
    fail "00$n.MOV is not a hard link to $src"
  n=$((n + 1))
done
expected=$'[Define]\r\nNumMovie=4\r\n\r\n[Movie-1]\r\n\r\n[Movie-2]\r\nSTime=13\r\nETime=15\r\n\r\n[Movie-3]\r\n\r\n[Movie-4]\r\nSTime=9\r\nETime=11\r\n'
[ "$(cat "$disc/QMMV.SD"; echo .)" = "$expected." ] || fail "catalogue: $(od -c "$disc/QMMV.SD" | head -5)"

# The saver with the drives.ini line the tool printed.
mkdir -p "$QMS_WINDIR"
line=$(grep -E '^E=cdrom,' "$WORK/make.out") || fail "no drives.ini line printed"
printf '[Drives]\r\n%s\r\n' "$line" > "$QMS_WINDIR/drives.ini"
QMS_TRACE=movie run inorder "wait 10000
key A" /s
expect_status 0 "in order" inorder
opened=$(grep -o -E 'OpenMovieFile "E:.MOVIE.[0-9]+\.MOV" = 0' "$WORK/inorder.trace" | grep -o -E '[0-9]+\.MOV' | tr '\n' ' ')
[ "$opened" = "001.MOV 002.MOV 003.MOV 004.MOV 001.MOV " ] || fail "in order: opened $opened"

cp932() { printf '%s' "$1" | iconv -f UTF-8 -t CP932; }
printf '[ScreenSaver.QuellMoor Movie]\r\n%s=2\r\n' "$(cp932 表示順)" > "$QMS_WINDIR/control.ini"
for when in "14:30 002" "10:05 004" "09:00 004" "15:59 002"; do
  read -r clock movie <<< "$when"
  QMS_LOCALTIME="2026-12-20T$clock:00" QMS_TRACE=movie run byhour "key A" /s
  first=$(grep -o -E 'OpenMovieFile "E:.MOVIE.[0-9]+\.MOV" = 0' "$WORK/byhour.trace" | head -1)
  [[ "$first" == *"$movie.MOV"* ]] || fail "by hour at $clock: first $first, expected $movie.MOV"
done

# Every file taken: status 0. No file taken: status 1 and nothing left behind.
disctool good "$WORK/good" "$in/sub/c.mov"
[ "$STATUS" -eq 0 ] || fail "one good file: status $STATUS ($(cat "$WORK/good.err"))"
disctool none "$WORK/none" "$in/notes.txt"
[ "$STATUS" -eq 1 ] || fail "no usable file: status $STATUS, expected 1"
[ ! -e "$WORK/none" ] || fail "no usable file: $WORK/none was left behind"

# Across file systems a hard link cannot be made: the file is copied.
if [ -d /dev/shm ] && [ "$(stat -c %d /dev/shm)" != "$(stat -c %d "$WORK")" ]; then
  shm=$(mktemp -d /dev/shm/qmsdisc.XXXXXX)
  cp "$in/b.mkv" "$shm/b.mkv"
  disctool copy "$WORK/copy" "$shm/b.mkv"
  [ "$STATUS" -eq 0 ] && grep -q '(copy;' "$WORK/copy.out" && cmp -s "$shm/b.mkv" "$WORK/copy/MOVIE/001.MOV" ||
    fail "across file systems: status $STATUS, $(cat "$WORK/copy.out" "$WORK/copy.err")"
  rm -rf "$shm"
fi

# A disc that cannot be made leaves nothing that the run made: neither OUT
# nor the folders it made on the way there.
mkdir "$WORK/keep"
for out in "$WORK/keep/deep/a/b/c" "$WORK/keep/one" "$WORK/keep/two/"; do
  disctool nothing "$out" "$in/notes.txt"
  [ "$STATUS" -eq 1 ] || fail "no usable file, $out: status $STATUS, expected 1"
  grep -q "nothing written" "$WORK/nothing.err" || fail "no usable file, $out: not said ($(cat "$WORK/nothing.err"))"
  [ -z "$(ls -A "$WORK/keep")" ] || fail "no usable file, $out: left $(cd "$WORK/keep" && find . -mindepth 1 | tr '\n' ' ')"
done
[ -d "$WORK/keep" ] || fail "the folder that was there before was taken away"

# A full file system is said as such, whichever write meets it (the copy of
# a movie, which cannot be a hard link across file systems, or the
# catalogue), and nothing is left. A small tmpfs of a mount namespace of its
# own: it needs root.
if [ "$(id -u)" -eq 0 ] && unshare -m true 2>/dev/null; then
  size=$(stat -c %s "$in/sub/c.mov")
  # fill KB: room for KB kilobytes, less than the movie's size.
  for room in 4 $(( size / 1024 / 2 )); do
    set +e
    unshare -m bash -c '
      mount -t tmpfs -o size=$(( $1 + 64 ))k tmpfs "$2" || exit 99
      head -c $(( 64 * 1024 )) /dev/zero > "$2/filler" 2>/dev/null
      "$3" "$2/disc/x" "$4" >"$5.out" 2>"$5.err"
      status=$?
      ls -A "$2" > "$5.left"
      exit $status' _ "$room" "$WORK/small" "$DISCTOOL" "$in/sub/c.mov" "$WORK/fullfs"
    STATUS=$?
    set -e
    [ "$STATUS" -ne 99 ] || { fail "the small file system could not be mounted"; break; }
    [ "$STATUS" -eq 1 ] || fail "full file system ($room kB): status $STATUS, expected 1"
    grep -q "No space left on device" "$WORK/fullfs.err" ||
      fail "full file system ($room kB): the reason is not said: $(cat "$WORK/fullfs.err")"
    [ "$(cat "$WORK/fullfs.left")" = filler ] || fail "full file system ($room kB): left $(cat "$WORK/fullfs.left")"
  done
else
  echo "not root or no mount namespace: the full file system case is left out"
fi

finish
