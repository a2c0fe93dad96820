#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Movies of the shapes people have today, made with Debian's ffmpeg into a
# folder: sample aspects other than square, the display matrix of phones
# (turned and mirrored), and an MPEG-TS whose timestamps start late.
# Usage: tests/support/shaped_movies.sh FOLDER [NAME...]   (or source it
# and call shaped_movies FOLDER [NAME...]); without names, all of them.
#
# Every picture is the same four quadrants, each lit in every channel, so
# that a snapshot tells the lit area, its shape and which way up it is:
#   top left red (255,40,40)     top right green (40,255,40)
#   bottom left blue (40,40,255) bottom right yellow (255,255,40)
# (values before the YUV round trip; the tests allow for it).
#
# The files (coded size, then what a player shows):
#   sar32_27.mp4   720x480 H.264, sample aspect 32:27 in the stream  -> 853x480
#   sar40_33.mp4   720x480 H.264, sample aspect 40:33 in the stream  -> 873x480
#   sar4_3.mp4     1440x1080 H.264, sample aspect 4:3 in the stream  -> 1920x1080
#   pasp32_27.mp4  720x480 H.264, sample aspect 32:27 in the container only -> 853x480
#   rot90.mp4, rot180.mp4, rot270.mp4
#                  320x180 H.264, the track header's matrix turning it by that
#                  many degrees clockwise -> 180x320, 320x180, 180x320
#   mirror.mp4     320x180 H.264, mirrored left to right by the matrix
#   phone.mp4      1280x720 H.264 turned 90 degrees clockwise -> 720x1280
#   wide.mp4       640x360 H.264 (16:9), 1 s
#   tall.mp4       360x640 H.264 (portrait, square pixels), 1 s
#   square43.mp4   320x240 H.264 (4:3), 1 s
#   late.ts        320x240 H.264 at 30 frames a second with B-frames and MP2
#                  sound, 3 s, timestamps from about 1.4 s on (the muxer's
#                  own delay); the sound a 1 kHz beep of 100 ms at the start
#                  of every second, silence between; the top half of the
#                  picture the frame number in 8 bits (column k white when
#                  bit k is set, black when not), the bottom half white.
#   delayed.mp4    the same picture and beeps in MP4 (AAC), the sound 0.5 s
#                  after the picture: an empty edit in its track's edit list
set -euo pipefail

# quadrants W H: the lavfi graph of the four-quadrant picture.
_quadrants() {
  local w=$1 h=$2
  printf "color=c=black:s=%dx%d:r=%s:d=%s,format=rgb24,geq=r='if(lt(X,W/2),if(lt(Y,H/2),255,40),if(lt(Y,H/2),40,255))':g='if(lt(X,W/2),if(lt(Y,H/2),40,40),255)':b='if(lt(X,W/2),if(lt(Y,H/2),40,255),40)'" \
    "$w" "$h" "${RATE:-5}" "${SECONDS_LONG:-1}"
}

# _h264 OUT W H [ffmpeg options...]: the quadrant picture as H.264 in MP4,
# tagged with the BT.601 matrix its conversion from RGB used (an untagged HD
# picture is taken as BT.709).
_h264() {
  local out=$1 w=$2 h=$3
  shift 3
  ffmpeg -v error -nostdin -y -f lavfi -i "$(_quadrants "$w" "$h")" \
    -c:v libx264 -threads 1 -preset veryfast -pix_fmt yuv420p \
    -colorspace smpte170m -color_primaries smpte170m -color_trc smpte170m "$@" "$out"
}

# _matrix FILE A B C D: writes the display matrix (a b; c d, 16.16 fixed
# point) into the video track's header: the muxer of this ffmpeg has no
# option for it. The matrix maps a picture point (x, y) to
# (a*x + c*y, b*x + d*y) on the screen, y downwards.
_matrix() {
  python3 - "$@" <<'PY'
import struct, sys
path, a, b, c, d = sys.argv[1], *map(int, sys.argv[2:])
data = bytearray(open(path, 'rb').read())

def boxes(start, end):
    pos = start
    while pos + 8 <= end:
        size, kind = struct.unpack('>I4s', data[pos:pos + 8])
        head = 8
        if size == 1:
            size, head = struct.unpack('>Q', data[pos + 8:pos + 16])[0], 16
        elif size == 0:
            size = end - pos
        yield kind, pos, pos + head, pos + size
        pos += size

done = False
for kind, pos, body, end in boxes(0, len(data)):
    if kind != b'moov':
        continue
    for k, p, b_, e in boxes(body, end):
        if k != b'trak':
            continue
        tkhd = next((x for x in boxes(b_, e) if x[0] == b'tkhd'), None)
        video = any(x[0] == b'mdia' and b'vide' in data[x[2]:x[3]] for x in boxes(b_, e))
        if not tkhd or not video:
            continue
        version = data[tkhd[2]]
        # full box header, times, track id, reserved, duration, reserved,
        # layer, group, volume, reserved: then the matrix.
        at = tkhd[2] + 4 + (32 if version == 1 else 20) + 8 + 8
        w, h = struct.unpack('>II', data[at + 36:at + 44])
        w, h = w / 65536, h / 65536
        # The translation keeps the turned picture at the origin.
        tx = -min(0, a * w, c * h, a * w + c * h)
        ty = -min(0, b * w, d * h, b * w + d * h)
        data[at:at + 36] = struct.pack('>9i', a << 16, b << 16, 0, c << 16, d << 16, 0,
                                       int(tx) << 16, int(ty) << 16, 1 << 30)
        done = True
assert done, 'no video track header in ' + path
open(path, 'wb').write(data)
PY
}

# _make DIR NAME: one of the movies above.
_make() {
  local dir=$1 name=$2
  case $name in
    sar32_27.mp4) _h264 "$dir/$name" 720 480 -vf setsar=32/27 ;;
    sar40_33.mp4) _h264 "$dir/$name" 720 480 -vf setsar=40/33 ;;
    sar4_3.mp4) _h264 "$dir/$name" 1440 1080 -vf setsar=4/3 ;;
    pasp32_27.mp4)
      # Square in the stream; the shape only in the container's pasp box.
      _h264 "$dir/square-$name" 720 480
      ffmpeg -v error -nostdin -y -i "$dir/square-$name" -c copy -aspect 16:9 "$dir/$name"
      rm -f "$dir/square-$name" ;;
    rot90.mp4) _h264 "$dir/$name" 320 180 && _matrix "$dir/$name" 0 1 -1 0 ;;
    rot180.mp4) _h264 "$dir/$name" 320 180 && _matrix "$dir/$name" -1 0 0 -1 ;;
    rot270.mp4) _h264 "$dir/$name" 320 180 && _matrix "$dir/$name" 0 -1 1 0 ;;
    mirror.mp4) _h264 "$dir/$name" 320 180 && _matrix "$dir/$name" -1 0 0 1 ;;
    phone.mp4) _h264 "$dir/$name" 1280 720 && _matrix "$dir/$name" 0 1 -1 0 ;;
    wide.mp4) _h264 "$dir/$name" 640 360 ;;
    tall.mp4) _h264 "$dir/$name" 360 640 ;;
    square43.mp4) _h264 "$dir/$name" 320 240 ;;
    late.ts)
      ffmpeg -v error -nostdin -y -f lavfi -i "$(_counter)" -f lavfi -i "$(_beeps)" \
        -c:v libx264 -threads 1 -preset veryfast -bf 2 -g 30 -pix_fmt yuv420p -c:a mp2 -b:a 128k \
        -f mpegts "$dir/$name" ;;
    delayed.mp4)
      ffmpeg -v error -nostdin -y -f lavfi -i "$(_counter)" -itsoffset 0.5 -f lavfi -i "$(_beeps)" \
        -c:v libx264 -threads 1 -preset veryfast -bf 2 -g 30 -pix_fmt yuv420p -c:a aac -b:a 96k \
        "$dir/$name" ;;
    *) echo "shaped_movies: no movie $name" >&2; return 1 ;;
  esac
}

# The frame-number picture and the beeps of the timed movies.
_counter() {
  printf "color=c=black:s=320x240:r=30:d=3,format=gray,geq=lum='if(lt(Y,H/2),if(bitand(N,pow(2,floor(X*8/W))),235,16),235)'"
}
_beeps() {
  printf "aevalsrc='if(lt(mod(t,1),0.1),0.5*sin(2*PI*1000*t),0)':s=44100:d=3"
}

# shaped_movies DIR [NAME...]: the named movies (all without names) in DIR.
shaped_movies() {
  local dir=$1 name
  shift
  mkdir -p "$dir"
  [ $# -gt 0 ] || set -- sar32_27.mp4 sar40_33.mp4 sar4_3.mp4 pasp32_27.mp4 rot90.mp4 rot180.mp4 \
    rot270.mp4 mirror.mp4 phone.mp4 wide.mp4 tall.mp4 square43.mp4 late.ts delayed.mp4
  for name in "$@"; do _make "$dir" "$name"; done
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  shaped_movies "${1:?usage: $0 FOLDER [NAME...]}" "${@:2}"
fi
