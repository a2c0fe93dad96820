#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Movies of every shape in every placement, on a 640x480 and a 1920x1080
# screen: a 16:9, a portrait (9:16) and a 4:3 movie. The lit area of each
# snapshot is exactly where the placement puts the picture in its own
# shape, and the screen is black everywhere else. Turned and anamorphic
# movies at their own size match the frame FFmpeg itself shows.
source "$(dirname "$0")/lib.sh"
SRC=${QMS_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
command -v ffmpeg >/dev/null || { echo "FAIL: ffmpeg is missing (make setup)" >&2; exit 1; }
bash "$SRC/tests/support/shaped_movies.sh" "$WORK/movies" wide.mp4 tall.mp4 square43.mp4 phone.mp4 \
  rot270.mp4 mirror.mp4 sar32_27.mp4 sar4_3.mp4
cp932() { printf '%s' "$1" | iconv -f UTF-8 -t CP932; }

# shot NAME MOVIE LOC SCREEN: the saver playing MOVIE in placement LOC,
# snapped at 300 ms into $WORK/NAME.png (and as raw RGB in NAME.rgb).
shot() {
  local name=$1 movie=$2 loc=$3 screen=$4 d="$WORK/$1"
  mkdir -p "$d/disc/MOVIE" "$d/windows"
  cp "$WORK/movies/$movie" "$d/disc/MOVIE/001.MOV"
  printf '[Define]\r\nNumMovie=1\r\n' > "$d/disc/QMMV.SD"
  printf '[Drives]\r\nE=cdrom,%s\r\n' "$d/disc" > "$d/windows/drives.ini"
  printf '[ScreenSaver.QuellMoor Movie]\r\n%s=%s\r\n' "$(cp932 表示位置)" "$loc" > "$d/windows/control.ini"
  QMS_WINDIR="$d/windows" QMS_SCREEN=$screen QMS_TRACE=movie run "$name" "wait 300
snap $WORK/$name.png" /s
  expect_status 124 "$name" "$name"
  ffmpeg -v error -nostdin -y -i "$WORK/$name.png" -f rawvideo -pix_fmt rgb24 "$WORK/$name.rgb"
}

# The pictures' places, worked out by hand from the placements:
# 0 at its own size in the middle, scaled down to the screen when larger;
# 2 fitted into the 640x480 stage in the middle; 3 fitted into the screen.
# Placement 1 (a random quarter) is checked against the quarter it drew.
expected=(
  # movie        loc screen     left top right bottom
  "wide.mp4      0 640x480      0   60  640  420"
  "wide.mp4      2 640x480      0   60  640  420"
  "wide.mp4      3 640x480      0   60  640  420"
  "tall.mp4      0 640x480    185    0  455  480"
  "tall.mp4      2 640x480    185    0  455  480"
  "tall.mp4      3 640x480    185    0  455  480"
  "square43.mp4  0 640x480    160  120  480  360"
  "square43.mp4  2 640x480      0    0  640  480"
  "square43.mp4  3 640x480      0    0  640  480"
  "wide.mp4      0 1920x1080  640  360 1280  720"
  "wide.mp4      2 1920x1080  640  360 1280  720"
  "wide.mp4      3 1920x1080    0    0 1920 1080"
  "tall.mp4      0 1920x1080  780  220 1140  860"
  "tall.mp4      2 1920x1080  825  300 1095  780"
  "tall.mp4      3 1920x1080  656    0 1264 1080"
  "square43.mp4  0 1920x1080  800  420 1120  660"
  "square43.mp4  2 1920x1080  640  300 1280  780"
  "square43.mp4  3 1920x1080  240    0 1680 1080"
  # Larger than the screen at its own size: a daemon's 1600x900 window and
  # the 725x407 preview of its settings, with a 1920x1080 (1440x1080 at 4:3).
  "sar4_3.mp4    0 1600x900     0    0 1600  900"
  "sar4_3.mp4    0 725x407      0    0  724  407"
  "wide.mp4      1 640x480    quarter"
  "tall.mp4      1 640x480    quarter"
  "square43.mp4  1 640x480    quarter"
  "wide.mp4      1 1920x1080  quarter"
  "tall.mp4      1 1920x1080  quarter"
  "square43.mp4  1 1920x1080  quarter"
)
cases=""
n=0
for row in "${expected[@]}"; do
  read -r movie loc screen rect <<<"$row"
  n=$((n + 1))
  shot "case$n" "$movie" "$loc" "$screen"
  cases+="case$n $movie $loc $screen $rect"$'\n'
done

printf '%s' "$cases" > "$WORK/cases"
python3 - "$WORK" <<'PY' || fail "lit areas"
import re, sys
work = sys.argv[1]
shapes = {'wide.mp4': (640, 360), 'tall.mp4': (360, 640), 'square43.mp4': (320, 240), 'sar4_3.mp4': (1920, 1080)}

def fit(box, w, h):
    """A w x h picture fitted into box in its own shape, centred."""
    l, t, r, b = box
    bw, bh = r - l, b - t
    if w * bh > h * bw:
        pw, ph = bw, (bw * h + w // 2) // w
    elif w * bh < h * bw:
        pw, ph = (bh * w + h // 2) // h, bh
    else:
        pw, ph = bw, bh
    x, y = l + (bw - pw) // 2, t + (bh - ph) // 2
    return x, y, x + pw, y + ph

bad = 0
for line in open(f'{work}/cases').read().split('\n'):
    if not line:
        continue
    name, movie, loc, screen, *rect = line.split()
    W, H = map(int, screen.split('x'))
    if rect == ['quarter']:
        # The quarter the saver chose, one of the stage's four.
        trace = open(f'{work}/{name}.trace').read()
        box = tuple(map(int, re.search(r'NewMovieController movie \d+, box \((-?\d+), (-?\d+), (-?\d+), (-?\d+)\)', trace).groups()))
        ox, oy = (W - 640) // 2, (H - 480) // 2
        quarters = [(ox + x, oy + y, ox + x + 320, oy + y + 240) for y in (0, 240) for x in (0, 320)]
        if box not in quarters:
            print(f'{name}: {box} is no quarter of the stage'); bad += 1; continue
        want = fit(box, *shapes[movie])
    else:
        want = tuple(map(int, rect))
    data = open(f'{work}/{name}.rgb', 'rb').read()
    assert len(data) == W * H * 3, name
    l, t, r, b = want
    why = None
    for y in range(H):
        row = data[y * W * 3:(y + 1) * W * 3]
        if not t <= y < b:
            if row.count(0) != len(row):
                why = f'row {y} is lit outside the picture'
            continue
        if row[:l * 3].count(0) != l * 3 or row[r * 3:].count(0) != (W - r) * 3:
            why = f'row {y} is lit beside the picture'
        # Every pixel of the picture's rows and columns at its edges, and
        # every third one inside, is lit.
        step = 1 if y in (t, b - 1) else 3
        xs = set(range(l, r, step)) | {l, r - 1}
        if any(sum(row[3 * x:3 * x + 3]) <= 60 for x in xs):
            why = f'row {y} has dark pixels inside the picture'
        if why:
            break
    if why:
        print(f'{name} ({movie}, placement {loc} on {screen}, picture {want}): {why}')
        bad += 1
sys.exit(1 if bad else 0)
PY

# Turned and anamorphic movies at their own size against FFmpeg's own
# frame at the same size (it turns by the display matrix and stretches by
# the sample aspect when asked to scale to the shown size).
compare() {  # MOVIE SCREEN LEFT TOP WIDTH HEIGHT
  local movie=$1 screen=$2 l=$3 t=$4 w=$5 h=$6
  shot "own-$movie" "$movie" 0 "$screen"
  ffmpeg -v error -nostdin -y -i "$WORK/movies/$movie" -frames:v 1 -vf "scale=$w:$h:flags=bilinear" \
    -f rawvideo -pix_fmt rgb24 "$WORK/ffmpeg-$movie.rgb"
  python3 - "$WORK/own-$movie.rgb" "${screen%x*}" "$WORK/ffmpeg-$movie.rgb" "$l" "$t" "$w" "$h" <<'PY' ||
import math, sys
shot, W, ref, l, t, w, h = sys.argv[1], int(sys.argv[2]), sys.argv[3], *map(int, sys.argv[4:])
a, b = open(shot, 'rb').read(), open(ref, 'rb').read()
err = 0
for y in range(h):
    row = a[((t + y) * W + l) * 3:((t + y) * W + l + w) * 3]
    err += sum((p - q) ** 2 for p, q in zip(row, b[y * w * 3:(y + 1) * w * 3]))
psnr = 10 * math.log10(255 ** 2 / max(err / (w * h * 3), 1e-9))
print(f'{shot}: {psnr:.1f} dB against FFmpeg')
sys.exit(0 if psnr >= 30 else 1)
PY
    fail "$movie at its own size differs from FFmpeg's frame"
}
compare phone.mp4 1920x1080 656 0 608 1080      # 720x1280 shown, scaled to the screen
compare rot270.mp4 1920x1080 870 380 180 320
compare mirror.mp4 1920x1080 800 450 320 180
compare sar32_27.mp4 1920x1080 533 300 853 480
compare sar4_3.mp4 1920x1080 0 0 1920 1080
finish
