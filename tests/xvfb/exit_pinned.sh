#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A key ends a saver playing an HD movie with 0, with the saver and its X
# server on one CPU: the decoding thread's wake-ups then often reach the X
# server after the window is gone, and the errors they earn come in while
# the display is closed at the very end. Several runs, as the race is one
# of timing.
set -euo pipefail
source "$(dirname "$0")/common.bash"
script_start "$1"
trap 'kill ${OWN_SERVER:-} 2>/dev/null || true; rm -rf "$WORK"' EXIT
cpu=$(taskset -pc $$ | sed 's/.*: *//; s/[,-].*//')
mkdir -p "$WORK/disc/MOVIE" "$QMS_WINDIR"
ffmpeg -v error -nostdin -f lavfi -i "testsrc2=size=1280x720:rate=25:duration=6" -c:v libx264 -pix_fmt yuv420p \
  -colorspace bt709 -color_primaries bt709 -color_trc bt709 -movie_timescale 600 -f mov "$WORK/disc/MOVIE/001.MOV"
printf '[Define]\r\nNumMovie=1\r\n' > "$WORK/disc/QMMV.SD"
printf '[Drives]\r\nE=cdrom,%s\r\n' "$WORK/disc" > "$QMS_WINDIR/drives.ini"
# The whole screen, so that the saver works for every picture.
printf '[ScreenSaver.QuellMoor Movie]\r\n\x95\x5c\x8e\xa6\x88\xca\x92\x75=3\r\n' > "$QMS_WINDIR/control.ini"
own_server 640x480
taskset -pc "$cpu" "$OWN_SERVER" >/dev/null
for run in 1 2 3 4 5; do
  taskset -c "$cpu" "$QMSMOV" /s 2>"$WORK/err" &
  pid=$!
  sleep 2  # playing (untraced: the trace's writes change the timing that shows the fault)
  xdotool key --clearmodifiers a
  wait_exit $pid 200
  [ "$STATUS" -eq 0 ] || { echo "FAIL: run $run: exit status $STATUS"; cat "$WORK/err"; exit 1; }
done
echo ok
