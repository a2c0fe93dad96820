#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The saver as a screen-saver daemon's hack: XSCREENSAVER_WINDOW names the
# window to draw into (as 0x hex or decimal). The saver draws there, makes
# no full-screen window of its own, grabs nothing, ignores input in that
# window (so its own password prompt never opens, though protection is on),
# follows the window's size, and ends on SIGTERM within 100 ms with every
# clean-up done and no process left behind. One saver runs in each of a
# daemon's windows.
set -euo pipefail
QMSMOV=$1
HERE=$(dirname "$0")
WORK=$(mktemp -d)
helpers=
trap 'close_windows; rm -rf "$WORK"' EXIT
source "$HERE/common.bash"
source "$HERE/../support/disc.bash"
test_disc "$WORK" "$WORK/windows" 1 BIG.MOV
cp932() { printf '%s' "$1" | iconv -f UTF-8 -t CP932; }
printf '[Screen Saver]\r\n%s=kH+&F\r\n[ScreenSaver.QuellMoor Movie]\r\nPWProtected=1\r\n' \
  "$(cp932 パスワード)" > "$WORK/windows/control.ini"
export QMS_WINDIR="$WORK/windows" QMS_TRACE=host,win,wave,movie,dialog,input
probe() { python3 "$HERE/x11probe.py" "$@"; }

# stand_in NAME W H X Y: a plain window standing in for a daemon's, kept
# until close_window NAME (or close_windows); its id in $id.
stand_in() {
  python3 "$HERE/x11probe.py" window "$2" "$3" "$4" "$5" "$WORK/$1.stop" > "$WORK/$1.id" &
  helpers+=" $!"
  windows+=" $1"
  wait_until 100 test -s "$WORK/$1.id" || true
  id=$(cat "$WORK/$1.id")
}
close_window() { touch "$WORK/$1.stop"; }
close_windows() {
  local name
  for name in ${windows:-}; do close_window "$name"; done
  [ -z "$helpers" ] || wait $helpers 2>/dev/null || true
  windows= helpers=
}
die() { echo "FAIL ($case): $*"; tail -30 "$trace"; cat "$WORK/err"; exit 1; }
trace=$WORK/saver.trace

# lit_box X0 Y0 X1 Y1 [BLACK_ELSEWHERE]: the movie fills the box; with the
# flag, nothing outside it is lit.
lit_box() {
  xwd -root -silent > "$WORK/screen.xwd"
  python3 - "$WORK/screen.xwd" "$@" <<PY || die "screenshot"
import sys; sys.path.insert(0, "$HERE")
from xwd import Screenshot
shot = Screenshot(sys.argv[1])
box = [int(v) for v in sys.argv[2:6]]
samples = [(x, y) for y in range(box[1], box[3], 4) for x in range(box[0], box[2], 4)]
inside = sum(shot.lit(x, y) for x, y in samples)
if inside < len(samples) * 0.5:
    sys.exit(f"the movie's box {box} is mostly dark ({inside} of {len(samples)} lit)")
if len(sys.argv) > 6:
    outside = [(x, y) for y in range(0, shot.height, 8) for x in range(0, shot.width, 8)
               if not (box[0] <= x < box[2] and box[1] <= y < box[3]) and shot.lit(x, y)]
    if outside:
        sys.exit(f"lit pixels outside the box, e.g. {outside[:3]}")
PY
}

# run_saver WINDOW_ID [NAME [COMMAND...]]: starts the hack (by default
# `qmsmov /s`) in its own process group; its trace in $trace.
run_saver() {
  trace=$WORK/${2:-saver}.trace
  local window=$1
  shift $(($# < 2 ? $# : 2))
  [ $# -gt 0 ] || set -- "$QMSMOV" /s
  : > "$trace"
  XSCREENSAVER_WINDOW=$window QMS_TRACE_FILE=$trace setsid "$@" 2>"$WORK/err" &
  pid=$!
  wait_trace "$trace" 'draws movie' || die "no movie drawn"
  sleep 0.5  # the first frames reach the server
}

# terminate: SIGTERM, then the run's own end within 100 ms of it (the
# trace's clock is the boot-time clock in ms), every clean-up done.
terminate() {
  local sent ended
  sent=$(python3 -c "import os, signal, time
t = int(time.clock_gettime(time.CLOCK_BOOTTIME) * 1000) & 0xFFFFFFFF
os.kill($pid, signal.SIGTERM)
print(t)")
  wait_exit $pid
  [ "$STATUS" -eq 143 ] || die "exit status $STATUS, expected 143"
  ended=$(awk '/ host: exit 143$/ {print $1}' "$trace")
  [ -n "$ended" ] || die "the program's entry did not return"
  delay=$(( (ended - sent + 4294967296) % 4294967296 ))
  echo "$case: the run ended ${delay} ms after SIGTERM"
  [ "$delay" -lt 100 ] || die "the run ended ${delay} ms after SIGTERM"
  grep -q 'movie: QTTerminate' "$trace" || die "the toolbox was not left"
  grep -q 'wave: waveOutSetVolume(0, 0xFFFEFFFE)' "$trace" || die "the volume was not put back"
  grep -q 'win: PostQuitMessage 0' "$trace" || die "the saver window was dropped without its clean-up"
  if pgrep -g $pid >/dev/null; then die "processes left: $(pgrep -g $pid -a)"; fi
}

# Ignored input: a key, clicks, a wheel turn, a move in the window.
poke() {
  xdotool mousemove "$1" "$2" key --clearmodifiers a click 1 click 4 mousemove_relative 50 50
  sleep 0.5
  kill -0 $pid 2>/dev/null || die "input in the daemon's window ended the saver"
  grep -q 'class "#32770"' "$trace" && die "the saver's own password prompt opened"
  return 0
}

# The root window (hex id): the saver's screen is the whole display. Started
# as xsecurelock starts its saver module, through a link to the wrapper in
# its helper folder, with the program on PATH: the wrapper leaves one process.
case=root
root=$(xwininfo -root | awk '/Window id:/ {print $4}')
mkdir "$WORK/helpers"
ln -s "$(cd "$HERE/../../tools" && pwd)/qmsmov-saver" "$WORK/helpers/saver_qmsmov"
PATH="$(cd "$(dirname "$QMSMOV")" && pwd):$PATH" run_saver "$root" saver "$WORK/helpers/saver_qmsmov"
[ "$(readlink -f /proc/$pid/exe)" = "$(readlink -f "$QMSMOV")" ] || die "the wrapper did not become the program"
grep -q "daemon's window 800x600" "$trace" || die "the screen is not the window's size"
grep -q 'full-screen window' "$trace" && die "a full-screen window of its own was made"
lit_box 240 180 560 420 black
[ "$(probe grab)" = "1 1" ] || die "another client cannot grab the keyboard and pointer"
poke 400 300
terminate

# A daemon's own window (decimal id), smaller than the screen and moved
# away from its corner: the movie centred in it, and the window's new size
# followed.
case=window
stand_in daemon 640 480 100 60
run_saver "$((id))"
grep -q "daemon's window 640x480" "$trace" || die "the screen is not the window's size"
lit_box $((100 + 160)) $((60 + 120)) $((100 + 480)) $((60 + 360))
[ "$(probe grab)" = "1 1" ] || die "another client cannot grab the keyboard and pointer"
poke 300 200
xdotool windowsize "$id" 700 500
drawing_window_resized() { xwininfo -children -id "$id" | grep -q '700x500+0+0'; }
wait_until 40 drawing_window_resized || die "the drawing window did not follow the size: $(xwininfo -children -id "$id")"
terminate
close_windows

# Two windows, as a daemon makes for two monitors: a saver in each, both
# playing (one process per window), while a saver of its own still finds
# one running and ends at once. A window that goes away ends its saver as
# a hang-up does, with every clean-up; the other plays on.
case="two windows"
stand_in left 390 290 0 0
left=$id
stand_in right 390 290 410 310
right=$id
run_saver "$left" left
first=$pid
run_saver "$right" right
second=$pid
sleep 0.5
kill -0 $first 2>/dev/null || die "the first saver ended"
trace=$WORK/own.trace
QMS_TRACE_FILE=$trace timeout 10 "$QMSMOV" /s 2>"$WORK/err" && own=0 || own=$?
[ "$own" -eq 0 ] || die "a saver of its own ended with $own beside the daemon's"
grep -q 'full-screen window' "$trace" && die "a saver of its own covered the screen beside the daemon's"
trace=$WORK/left.trace
close_window left
wait_exit $first
[ "$STATUS" -eq 129 ] || die "exit status $STATUS when its window went away, expected 129"
grep -q "host: the daemon's window is gone" "$trace" || die "the window's end was not seen"
grep -q 'movie: QTTerminate' "$trace" || die "the toolbox was not left"
kill -0 $second 2>/dev/null || die "the other saver ended too"
pid=$second trace=$WORK/right.trace terminate
echo ok
