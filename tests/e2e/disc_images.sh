#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The demo disc as a disc image in E:, read without mounting: ISO 9660 plain,
# with Joliet and with Rock Ridge names, and raw bin/cue images of a data CD
# (MODE1/2048, MODE1/2352, MODE2/2352). A cut image is a drive without its
# disc: the notice scrolls and the reason is on standard error.
source "$(dirname "$0")/lib.sh"
MKDISC="${QMS_BINARY_DIR:-$(dirname "$QMSMOV")}/mkdemodisc"
[ -x "$MKDISC" ] || { echo "FAIL: $MKDISC is missing" >&2; exit 1; }
command -v genisoimage >/dev/null || { echo "FAIL: genisoimage is missing (tools/setup.sh)" >&2; exit 1; }

"$MKDISC" "$WORK/demo" >/dev/null
img="$WORK/images"
mkdir -p "$img"
genisoimage -quiet -o "$img/plain.iso" "$WORK/demo"
genisoimage -quiet -J -o "$img/joliet.iso" "$WORK/demo"
genisoimage -quiet -R -o "$img/rock.iso" "$WORK/demo"

# raw ISO BIN MODE: the ISO's 2048-byte sectors as raw 2352-byte CD sectors:
# sync pattern, header (address, mode), for MODE2 form 1 the subheader, the
# 2048 user-data bytes, and EDC/ECC left zero (the reader does not check it).
raw() {
  python3 - "$@" <<'PY'
import sys
src, dst, mode = sys.argv[1], sys.argv[2], sys.argv[3]
data = open(src, "rb").read()
sync = b"\x00" + b"\xff" * 10 + b"\x00"
bcd = lambda n: bytes([(n // 10) << 4 | n % 10])
with open(dst, "wb") as out:
    for lba in range(len(data) // 2048):
        a = lba + 150
        header = sync + bcd(a // 4500) + bcd(a // 75 % 60) + bcd(a % 75) + bytes([1 if mode == "MODE1" else 2])
        user = data[lba * 2048:(lba + 1) * 2048]
        if mode == "MODE1":
            out.write(header + user + bytes(288))
        else:
            out.write(header + b"\x00\x00\x08\x00" * 2 + user + bytes(280))
PY
}
cue() {  # CUE BIN MODE
  printf 'FILE "%s" BINARY\r\n  TRACK 01 %s\r\n    INDEX 01 00:00:00\r\n' "$2" "$3" > "$1"
}
raw "$img/plain.iso" "$img/mode1.bin" MODE1
raw "$img/joliet.iso" "$img/Mode2.Bin" MODE2
cp "$img/rock.iso" "$img/cooked.bin"
cue "$img/mode1.cue" mode1.bin MODE1/2352
cue "$img/mode2.cue" Mode2.Bin MODE2/2352
cue "$img/cooked.cue" cooked.bin MODE1/2048

# Crafted folders, each of which once made the ISO 9660 reader read or write
# outside its buffers: the root's last record made 254 bytes whose
# system-use area holds an NM entry of length 3 (then junk, and the rest of
# the sector 'A'); the root filled with records up to a last one whose name
# runs past the folder's sector; MOVIE filled up to a last record, a
# symbolic link, whose SL component is longer than its entry and runs past
# the folder. Every other record still counts, so the disc plays.
craft() {  # SOURCE DEST SHAPE
  python3 - "$@" <<'PY'
import struct, sys
src, dst, shape = sys.argv[1:]
img = bytearray(open(src, "rb").read())
B = 2048
le32 = lambda at: struct.unpack_from("<I", img, at)[0]
def records(lba):
    at, out = 0, []
    while at < B and img[lba * B + at]:
        out.append(lba * B + at)
        at += img[lba * B + at]
    return out
def name_end(r):  # where the system-use area of the record at r begins
    n = img[r + 32]
    return r + 33 + n + (1 - n % 2)
def rewrite_last(lba, sysuse):
    r = records(lba)[-1]
    img[r] = 254
    end = (lba + 1) * B
    img[name_end(r):end] = (sysuse + b"A" * B)[:end - name_end(r)]
def fill(lba, end):  # records named F.;1 from the last record of sector lba up to offset end
    last = records(lba)[-1]
    at = last + img[last]
    while at < lba * B + end:
        gap = lba * B + end - at
        n = 254 if gap > 314 else gap - 60 if gap > 254 else gap
        filler = bytearray(img[last:last + 32]) + bytes([4]) + b"F.;1" + bytes(n)  # the last record's header
        filler[0] = n
        img[at:at + n] = filler[:n]
        at += n
root = le32(16 * B + 156 + 2)
movie = next(le32(r + 2) for r in records(root) if img[r + 33:r + 38] == b"MOVIE")
if shape == "nm3":
    rewrite_last(root, b"NM\x07\x01\x00AB" + b"NM\x03" + b"X\x01")
elif shape == "past":  # a last record whose name runs 255 bytes from 34 before the end
    fill(root, B - 34)
    img[(root + 1) * B - 34:(root + 1) * B] = bytes([34]) + bytes(31) + bytes([255]) + b"X"
elif shape == "sl":  # a last record, a symbolic link, ending in an SL entry whose component claims 200 bytes
    size = 100
    fill(movie, B - size)
    last = records(movie)[-1]
    both = lambda v: struct.pack("<I", v) + struct.pack(">I", v)
    rec = bytearray(img[last:last + 32]) + bytes([4]) + b"Z.;1" + b"\0"
    rec += b"PX" + bytes([36, 1]) + both(0o120777) + both(1) + both(0) + both(0)
    sl = b"SL" + bytes([size - len(rec), 1, 0, 0, 200])
    rec += sl + b"c" * (size - len(rec) - len(sl))
    rec[0] = size
    img[(movie + 1) * B - size:(movie + 1) * B] = rec
open(dst, "wb").write(img)
PY
}
craft "$img/plain.iso" "$img/nm3.iso" nm3
craft "$img/plain.iso" "$img/past.iso" past
craft "$img/rock.iso" "$img/sl.iso" sl

use_image() {
  rm -rf "$QMS_WINDIR"
  mkdir -p "$QMS_WINDIR"
  printf '[Drives]\r\nE=cdrom,%s\r\n' "$1" > "$QMS_WINDIR/drives.ini"
}
movie_in_box() {  # PNG: the demo's first movie (160x120) drawn in its centred box
  python3 - <<PY
import sys; sys.path.insert(0, "$(dirname "$0")")
from png import Snapshot
shot = Snapshot("$1")
inside = {shot.pixel(x, y) for y in range(180, 300, 4) for x in range(240, 400, 4)}
outside = {shot.pixel(x, y) for y in range(0, 480, 16) for x in range(0, 640, 16) if not (236 <= x < 404 and 176 <= y < 304)}
assert outside == {b"\x00\x00\x00"}, "not black outside the box"
assert len(inside) > 8, "no picture in the box"
PY
}

for image in plain.iso joliet.iso rock.iso mode1.cue mode2.cue cooked.cue mode1.bin nm3.iso past.iso sl.iso; do
  name=${image//./_}
  use_image "$img/$image"
  QMS_TRACE=drive,movie run "$name" "wait 2000
snap $WORK/$name.png
key A" /s
  expect_status 0 "$image" "$name"
  expect_trace "$name" 'OpenFile\("E:.QMMV.SD", 0x4000\) = 5' "$image: the catalogue found in the image"
  expect_trace "$name" '^0 movie: OpenMovieFile "E:.MOVIE.001.MOV" = 0, file 1 \(.*'"$image"':/MOVIE/001.MOV' \
    "$image: the first movie opened from the image"
  expect_trace "$name" 'NewMovieFromFile file 1 = movie 1: 160x120 cinepak' "$image: the movie read"
  movie_in_box "$WORK/$name.png" || fail "$image: the movie is not drawn"
done

# The catalogue in the image gives the movie count: the fifth movie, then
# the first again (NumMovie=5 of the demo disc).
use_image "$img/mode2.cue"
printf '[ScreenSaver.QuellMoor Movie]\r\nMovieNo=4\r\n' > "$QMS_WINDIR/control.ini"
QMS_TRACE=movie run count "wait 30000
key A" /s
expect_trace count 'OpenMovieFile "E:.MOVIE.005.MOV" = 0' "the fifth movie after the fourth"
expect_trace count 'OpenMovieFile "E:.MOVIE.001.MOV" = 0' "the first again after the fifth"
expect_no_trace count '006.MOV' "no sixth movie"

# Cut images: the volume descriptor gone, the root gone, a bin shorter than
# its movies: no disc (or no movie), said on standard error and the drive trace.
head -c 20000 "$img/plain.iso" > "$img/cut.iso"
head -c $((18 * 2352)) "$img/mode1.bin" > "$img/cut.bin"
cue "$img/cut.cue" cut.bin MODE1/2352
cue "$img/gone.cue" missing.bin MODE1/2352
printf 'FILE "mode1.bin" BINARY\r\n  TRACK 01 AUDIO\r\n' > "$img/audio.cue"
for image in cut.iso cut.cue gone.cue audio.cue; do
  name=${image//./_}
  use_image "$img/$image"
  run "$name" "wait 1000
snap $WORK/$name.png
wait 1000
snap $WORK/$name-later.png
key A" /s
  expect_status 0 "$image" "$name"
  expect_no_trace "$name" 'OpenMovieFile' "$image: no movie opened"
  expect_trace "$name" '^1000 timer: SetTimer 0x[0-9A-F]{4} id 200 100 ms' "$image: the notice moves"
  expect_trace "$name" 'drive: drives.ini line 2: the disc image ".*'"$image"'" of E: cannot be read: .*; the drive holds no disc' \
    "$image: the reason on the drive trace"
  grep -q "qmsmov: drives.ini line 2: the disc image .* cannot be read" "$WORK/$name.err" || fail "$image: no reason on stderr"
  python3 - <<PY || fail "$image: the notice does not scroll along the top"
import sys; sys.path.insert(0, "$(dirname "$0")")
from png import Snapshot
def left(name):
    shot = Snapshot(name)
    xs = [x for y in range(16) for x in range(shot.width) if shot.pixel(x, y) == b"\xff\xff\xff"]
    assert xs, "no notice in " + name
    return min(xs)
assert left("$WORK/$name-later.png") < left("$WORK/$name.png")
PY
done
grep -q 'no ISO 9660 volume' "$WORK/cut_iso.err" || fail "cut.iso: the reason is not the missing volume"
grep -q 'missing.bin' "$WORK/gone_cue.err" || fail "gone.cue: the missing data file is not named"
grep -q 'AUDIO' "$WORK/audio_cue.err" || fail "audio.cue: the audio track is not named"

# An image cut inside its movies: the catalogue is there, the movie past the
# end is a file that cannot be read (said on the drive trace), the box comes.
head -c $((300 * 2048)) "$img/plain.iso" > "$img/short.iso"  # the third movie runs from sector 160 to 492
use_image "$img/short.iso"
printf '[ScreenSaver.QuellMoor Movie]\r\nMovieNo=2\r\n' > "$QMS_WINDIR/control.ini"
run short "wait 1000
key RETURN
wait 100
key A" /s
expect_trace short 'OpenFile\("E:.QMMV.SD", 0x4000\) = 5' "short image: the catalogue still read"
expect_trace short 'OpenMovieFile "E:.MOVIE.003.MOV" = -43' "short image: the cut movie is not found"
expect_trace short 'lies past the end of the image' "short image: the reason traced"
finish
