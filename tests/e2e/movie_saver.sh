#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The movie saver from end to end on a headless screen: volume saved, set
# and put back; pacing of a 10-second movie; placements; a missing movie;
# the toolbox failing to start; the no-disc notice.
source "$(dirname "$0")/lib.sh"
MKDISC="${QMS_BINARY_DIR:-$(dirname "$QMSMOV")}/mkdemodisc"
[ -x "$MKDISC" ] || { echo "FAIL: $MKDISC is missing" >&2; exit 1; }

"$MKDISC" --test-fixtures "$WORK/fixtures" >/dev/null
disc="$WORK/disc"
mkdir -p "$disc/MOVIE"
cp "$WORK/fixtures/TEN.MOV" "$disc/MOVIE/001.MOV"
cp "$WORK/fixtures/BIG.MOV" "$disc/MOVIE/002.MOV"
printf '[Define]\r\nNumMovie=3\r\n' > "$disc/QMMV.SD"   # movie 3 is missing on purpose

use_disc() {  # a Windows folder with the disc in E: and the given settings lines
  rm -rf "$QMS_WINDIR"
  mkdir -p "$QMS_WINDIR"
  printf '[Drives]\r\nE=cdrom,%s\r\n' "$disc" > "$QMS_WINDIR/drives.ini"
  printf '[ScreenSaver.QuellMoor Movie]\r\n%s' "$1" > "$QMS_WINDIR/control.ini"
}
cp932() { printf '%s' "$1" | iconv -f UTF-8 -t CP932; }

# Volume: level 5 is set, the level found at the start (0x4000 left: 1) put back.
use_disc "$(cp932 再生音量)=5"$'\r\n'
QMS_WAVEOUT=0xFFFF4000 run volume "wait 1000
key A" /s
expect_status 0 "volume run" volume
expect_trace volume 'waveOutGetVolume\(0\) = 0xFFFF4000' "volume read"
expect_trace volume 'waveOutSetVolume\(0, 0xB6DAB6DA\)' "level 5 set"
expect_trace volume 'waveOutSetVolume\(0, 0x24922492\)' "level 1 put back"
use_disc "$(cp932 再生音量)=7"$'\r\n'
run volume7 "key A" /s
expect_trace volume7 'waveOutSetVolume\(0, 0xFFFEFFFE\)' "level 7 set as 0xFFFE"

# A device that cannot report its volume gets nothing put back.
QMS_WAVEOUT=none run novolume "key A" /s
expect_status 0 "device without volume" novolume
if [ "$(grep -c 'waveOutSetVolume(0' "$WORK/novolume.trace")" -ne 1 ]; then fail "nothing is put back without a reading"; fi

# The 10-second movie at 600 a second: looks at 2.5, 5 and 7.5 s, the next movie at 11 s.
use_disc ""
run pacing "wait 11100
key A" /s
expect_status 0 "pacing run" pacing
expect_trace pacing '^0 timer: SetTimer 0x[0-9A-F]{4} id 200 2500 ms' "first look after 2.5 s"
expect_trace pacing '^2500 timer: SetTimer 0x[0-9A-F]{4} id 200 2500 ms' "second look"
expect_trace pacing '^5000 timer: SetTimer 0x[0-9A-F]{4} id 200 2500 ms' "third look"
expect_trace pacing '^7500 timer: SetTimer 0x[0-9A-F]{4} id 200 3500 ms' "2500 ms left: 3500"
expect_trace pacing '^11000 movie: OpenMovieFile "E:.MOVIE.002.MOV" = 0' "the next movie at 11 s"

# The file of the next movie is missing: one box, no timer, the saver still ends.
printf '[ScreenSaver.QuellMoor Movie]\r\nMovieNo=2\r\n' > "$QMS_WINDIR/control.ini"
run missing "wait 5000
key RETURN
wait 100
key A" /s
expect_status 0 "missing movie run" missing
[ "$(grep -c 'OpenMovieFile Error!' "$WORK/missing.trace")" -eq 1 ] || fail "one OpenMovieFile Error! box"
expect_no_trace missing 'SetTimer 0x[0-9A-F]{4} id 200' "no timer after a failed open"

# A later movie that is missing: its box shows over the full-screen saver,
# and a click on its OK takes it away; the saver then stays idle.
printf '[ScreenSaver.QuellMoor Movie]\r\nMovieNo=3\r\n' > "$QMS_WINDIR/control.ini"   # 001 first, then 002, then the missing 003
run later "wait 25000
snap $WORK/later.png
dump
wait 100
key A" /s
expect_box_shown() {  # NAME WHAT: the run's first message box is on the screen in its snapshot
  local rect
  rect=$(grep -E 'class "#32770MessageBox"' "$WORK/$1.trace" | head -1 | grep -o -E '\([0-9-]+,[0-9-]+\)-\([0-9-]+,[0-9-]+\)')
  [ -n "$rect" ] || { fail "$2: no message box"; return; }
  python3 - <<PY || fail "$2: the box is hidden"
import re, sys; sys.path.insert(0, "$(dirname "$0")")
from png import Snapshot
shot = Snapshot("$WORK/$1.png")
left, top, right, bottom = map(int, re.findall(r"-?[0-9]+", "$rect"))
inside = [shot.pixel(x, (top + bottom) // 2 + 12) for x in range(left + 4, right - 4)]
assert inside.count(b"\xff\xff\xff") > len(inside) // 3, "the box's white face is not on the screen"
PY
}
expect_box_shown later "missing later movie"

# Placements (centred, double size, the whole screen, quarters) on several
# screen sizes.
placement() {  # SCREEN LOC EXPECTED-BOX-PATTERN MOVIE-NO
  use_disc "$(cp932 表示位置)=$2"$'\r\n'"MovieNo=$4"$'\r\n'
  QMS_SCREEN=$1 run place "key A" /s
  expect_trace place "NewMovieController movie [0-9]+, box \($3\)" "placement $2 on $1"
}
placement 640x480 0 '160, 120, 480, 360' 1      # BIG.MOV, 320x240, centred
placement 640x480 2 '0, 0, 640, 480' 1
placement 800x600 2 '80, 60, 720, 540' 1
placement 1024x768 2 '192, 144, 832, 624' 1
placement 640x480 3 '0, 0, 640, 480' 1        # the whole screen
placement 1024x768 3 '0, 0, 1024, 768' 1
placement 640x480 4 '160, 120, 480, 360' 1     # above 3: centred, as 0
placement 300x200 0 '0, 0, 300, 200' 1         # larger than the screen: scaled down to it
use_disc "$(cp932 表示位置)=1"$'\r\n'"$(cp932 表示順)=3"$'\r\n'"MovieNo=1"$'\r\n'
QMS_SCREEN=1024x768 run quarters "wait 40000
key A" /s
boxes=$(grep -o -E 'NewMovieController movie [0-9]+, box \([0-9, ]+\)' "$WORK/quarters.trace" | sed 's/.*box //')
[ "$(echo "$boxes" | wc -l)" -ge 3 ] || fail "quarters: fewer than three movies"
prev=""
while read -r box; do
  case "$box" in
    "(192, 144, 512, 384)"|"(512, 144, 832, 384)"|"(192, 384, 512, 624)"|"(512, 384, 832, 624)") ;;
    *) fail "quarters: $box is no quarter of the stage" ;;
  esac
  [ "$box" != "$prev" ] || fail "quarters: the same quarter twice in a row"
  prev=$box
done <<< "$boxes"

# The toolbox failing to start: the two start messages.
use_disc ""
QMS_MOVIES=no-init run noinit "wait 100
snap $WORK/noinit.png
key RETURN
wait 100
key A" /s
expect_trace noinit 'QuickTime for Windows を初期化できません。' "no-init message"
expect_trace noinit '16Bit版' "no-init message, second line"
expect_box_shown noinit "the toolbox's start message"
QMS_MOVIES=no-enter run noenter "wait 100
key RETURN
wait 100
key A" /s
expect_trace noenter 'QuickTime for Windows を初期化できません。' "no-enter message"
expect_no_trace noenter '16Bit版' "no-enter message has one line"

# Without the disc: the volume is left alone and the notice scrolls from the right.
rm -rf "$QMS_WINDIR"
run nodisc "wait 1000
snap $WORK/notice.png
wait 3000
key A" /s
expect_status 0 "no-disc run" nodisc
expect_no_trace nodisc 'waveOutSetVolume' "no disc: volume untouched"
expect_trace nodisc '^1000 timer: SetTimer 0x[0-9A-F]{4} id 200 100 ms' "the notice moves every 100 ms"
python3 - <<PY || fail "the notice is not white on black at 630, 0"
import sys; sys.path.insert(0, "$(dirname "$0")")
from png import Snapshot
shot = Snapshot("$WORK/notice.png")
colours = {shot.pixel(x, y): (x, y) for y in range(shot.height) for x in range(shot.width)}
assert set(colours) <= {b"\xff\xff\xff", b"\x00\x00\x00"}, "colours other than black and white"
white = [(x, y) for y in range(shot.height) for x in range(shot.width) if shot.pixel(x, y) == b"\xff\xff\xff"]
assert white, "no white pixels"
assert min(x for x, _ in white) >= 630 and max(y for _, y in white) < 16, (min(white), max(white))
PY

# A password dialog over a playing movie stays whole: the movie draws only
# where no window covers the saver.
use_disc "PWProtected=1"$'\r\n'"$(cp932 表示位置)=2"$'\r\n'
run overlay "wait 500
key A
wait 1500
snap $WORK/overlay.png
dump
key ESCAPE" /s
expect_trace overlay 'dump: .*class #32770' "the password dialog is up"
# The dialog's place: where it was made, or where it was moved last.
rect=$(grep -E 'class "#32770"' "$WORK/overlay.trace" | head -1 | grep -o -E '\([0-9-]+,[0-9-]+\)-\([0-9-]+,[0-9-]+\)')
dlg=$(grep -o -E 'win: CreateWindowEx 0x[0-9A-F]{4} class "#32770"' "$WORK/overlay.trace" | head -1 | grep -o -E '0x[0-9A-F]{4}')
moved=$(grep -E "win: SetWindowPos $dlg " "$WORK/overlay.trace" | tail -1 | grep -o -E '\([0-9-]+,[0-9-]+\)-\([0-9-]+,[0-9-]+\)' || true)
[ -n "$moved" ] && rect=$moved
python3 - <<PY || fail "the movie draws over the password dialog at $rect"
import sys; sys.path.insert(0, "$(dirname "$0")")
from png import Snapshot
shot = Snapshot("$WORK/overlay.png")
import re
left, top, right, bottom = map(int, re.findall(r"-?[0-9]+", "$rect"))
# Inside the dialog: its white client area (left of its texts) and its dark blue caption.
assert shot.pixel(left + 10, bottom - 10) == b"\xff\xff\xff", shot.pixel(left + 10, bottom - 10)
assert shot.pixel(left + 40, top + 8) == b"\x00\x00\x80", shot.pixel(left + 40, top + 8)
# Outside it the movie still plays.
assert shot.pixel(left - 20, top - 20) != b"\x00\x00\x00"
PY

# The notice's later steps: 10 pixels every 100 ms; on 640 it reaches 0 and
# starts over at 630, on 1024 it leaves the screen on the left first.
notice_at() {  # SCREEN MS NAME: a snapshot of the no-disc notice MS after the start
  rm -rf "$QMS_WINDIR"
  QMS_SCREEN=$1 run "$3" "wait $2
snap $WORK/$3.png
key A" /s
}
white_span() {  # PNG: the leftmost and rightmost white columns, or "none"
  python3 - <<PY
import sys; sys.path.insert(0, "$(dirname "$0")")
from png import Snapshot
shot = Snapshot("$1")
xs = [x for y in range(16) for x in range(shot.width) if shot.pixel(x, y) == b"\xff\xff\xff"]
print(f"{min(xs)} {max(xs)}" if xs else "none")
PY
}
check_span() {  # NAME WHAT LOW HIGH: the white span lies within [LOW, HIGH]
  read -r lo hi <<< "$(white_span "$WORK/$1.png")"
  if [ "$lo" = none ] || [ "$lo" -lt "$3" ] || [ "$hi" -gt "$4" ]; then fail "$2: white from $lo to ${hi:-}"; fi
}
notice_at 640x480 7300 n640a; check_span n640a "640: the notice at 0" 0 220
notice_at 640x480 7400 n640b; check_span n640b "640: the notice starts over at 630" 630 639
notice_at 1024x768 11200 n1024a; check_span n1024a "1024: the notice at -6" 0 212
notice_at 1024x768 13300 n1024b
[ "$(white_span "$WORK/n1024b.png")" = none ] || fail "1024: the notice at -216 is off the screen"
notice_at 1024x768 13400 n1024c; check_span n1024c "1024: the notice starts over at 1014" 1014 1023

finish
