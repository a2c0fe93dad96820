#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# An MPEG-TS whose timestamps start at about 1.46 s, on a real window with
# SDL's disk sound driver, which writes to a file what the device would
# play, as it plays it: the first picture comes at once, and the first beep
# of the sound (the one that starts with frame 0) comes with it, not ahead.
set -euo pipefail
HERE=$(dirname "$0")
source "$HERE/common.bash"
script_start "$1" host,wave,movie
bash "$HERE/../support/shaped_movies.sh" "$WORK/movies" late.ts
mkdir -p "$WORK/disc/MOVIE" "$WORK/windows"
cp "$WORK/movies/late.ts" "$WORK/disc/MOVIE/001.MOV"
printf '[Define]\r\nNumMovie=1\r\n' > "$WORK/disc/QMMV.SD"
printf '[Drives]\r\nE=cdrom,%s\r\n' "$WORK/disc" > "$WORK/windows/drives.ini"

SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/sound.raw" "$QMSMOV" /s 2>"$WORK/err" &
pid=$!
wait_trace "$WORK/trace" 'draws movie' || { echo "FAIL: no movie drawn"; cat "$WORK/err"; exit 1; }
sleep 1.5
xdotool key --clearmodifiers a
wait_exit $pid 200
[ "$STATUS" -eq 0 ] || { echo "FAIL: exit status $STATUS"; cat "$WORK/err"; exit 1; }

# Ticks of the trace (milliseconds): the device's start, the first picture.
opened=$(awk '/ wave: sound device open/ {print $1; exit}' "$WORK/trace")
drawn=$(awk '/ movie: controller [0-9]+ draws movie/ {print $1; exit}' "$WORK/trace")
started=$(awk '/ movie: controller [0-9]+ plays movie/ {print $1; exit}' "$WORK/trace")
[ -n "$opened" ] && [ -n "$drawn" ] && [ -n "$started" ] || { echo "FAIL: trace lines missing"; cat "$WORK/trace"; exit 1; }
python3 - "$WORK/sound.raw" "$opened" "$drawn" "$started" <<'PY'
import struct, sys
path, opened, drawn, started = sys.argv[1], *map(int, sys.argv[2:])
data = open(path, 'rb').read()
left = struct.unpack(f'<{len(data) // 2}h', data[:len(data) // 4 * 4])[0::2]
# The first beep: the first loud sample of the stream, in milliseconds of
# the device's playing after it started.
first = next((i for i, v in enumerate(left) if abs(v) > 1000), None)
if first is None:
    sys.exit('FAIL: no beep in what the device played')
beep = first * 1000 / 44100
picture = (drawn - opened) % 2**32
print(f'first picture {(drawn - started) % 2**32} ms after the start, '
      f'the first beep {beep - picture:+.0f} ms from it')
if (drawn - started) % 2**32 > 100:
    sys.exit('FAIL: the first picture waited for the late timestamps')
# The device's file grows at its own pace (a few hundredths off the clock),
# which is nothing over the first tenth of a second.
if abs(beep - picture) > 40:
    sys.exit(f'FAIL: the first beep is {beep - picture:+.0f} ms from the first picture')
PY
echo ok
