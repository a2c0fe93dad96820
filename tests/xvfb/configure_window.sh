#!/usr/bin/env bash
# The configure dialog on a real X display: it shows in its window where the
# window trace puts it (its caption band in the active colour), a click opens
# the placement list, the arrow keys pick "ダブルサイズ", Enter takes it and
# Enter again presses OK; the program ends with 1 and control.ini holds the
# new placement.
set -euo pipefail
QMSMOV=$1
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export QMS_WINDIR="$WORK/windows" QMS_TRACE=host,win,dialog QMS_TRACE_FILE="$WORK/trace"
INI="$QMS_WINDIR/control.ini"

"$QMSMOV" /c 2>"$WORK/err" &
pid=$!
for _ in $(seq 1 200); do
  grep -q 'win: active 0x' "$WORK/trace" 2>/dev/null && break
  sleep 0.05
done
grep -q 'host: window 640x480' "$WORK/trace" || { echo "FAIL: no window"; cat "$WORK/trace"; exit 1; }
grep -q 'DialogBox 2003' "$WORK/trace" || { echo "FAIL: no configure dialog"; cat "$WORK/trace"; exit 1; }
sleep 0.5  # let the server show the first frame

# The program's window on the screen, and the dialog's and the placement list's
# rectangles inside it from the trace (the dialog's first window is its frame).
wid=$(xdotool search --name '^qmsmov$' | head -1)
[ -n "$wid" ] || { echo "FAIL: no X window named qmsmov"; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$wid")"  # X, Y, WIDTH, HEIGHT
rect() {  # the rectangle of the n-th window of a class in the trace
  grep -E "win: CreateWindowEx 0x[0-9A-F]+ class \"$1\"" "$WORK/trace" | sed -n "${2}p" |
    sed -E 's/.*\((-?[0-9]+),(-?[0-9]+)\)-\((-?[0-9]+),(-?[0-9]+)\)$/\1 \2 \3 \4/'
}
read -r dl dt dr db < <(rect '#32770' 1)
read -r pl pt pr pb < <(rect combobox 2)  # the placement list, second in the template
[ -n "${db:-}" ] && [ -n "${pb:-}" ] || { echo "FAIL: no rectangles in the trace"; cat "$WORK/trace"; exit 1; }

xwd -root -silent > "$WORK/screen.xwd"
python3 - "$WORK/screen.xwd" $((X + dl)) $((Y + dt)) $((X + dr)) $((Y + db)) <<PY
import struct, sys
sys.path.insert(0, "$(dirname "$0")")
from xwd import Screenshot


class Colours(Screenshot):
    """The screenshot with each pixel's colour as RRGGBB, from the file's masks."""
    def __init__(self, path):
        super().__init__(path)
        f = struct.unpack('>25I', open(path, 'rb').read(100))
        self._masks = f[14:17]  # red, green and blue, after the visual class

    def rgb(self, x, y):
        o = y * self._line + x * self._step
        v = int.from_bytes(self._pixels[o:o + self._step], self._order)
        out = ''
        for m in self._masks:
            shift = (m & -m).bit_length() - 1
            out += '%02x' % (((v & m) >> shift) * 255 // (m >> shift))
        return out


shot = Colours(sys.argv[1])
l, t, r, b = map(int, sys.argv[2:])
assert (shot.width, shot.height) == (800, 600), (shot.width, shot.height)
# Down the column near the right edge: the frame's two black lines, the
# caption band in dark blue, a black line, the white client area.
column = [shot.rgb(r - 8, y) for y in range(t, t + 40)]
lines = [i for i, c in enumerate(column) if c == '000000']
if len(lines) < 3:
    sys.exit(f'FAIL: no caption band at x={r - 8} from y={t}: {column}')
band = column[lines[1] + 1:lines[2]]
if len(band) < 15 or set(band) != {'000080'}:
    sys.exit(f'FAIL: caption band {band}')
if column[lines[2] + 1] != 'ffffff':
    sys.exit(f'FAIL: no white client area under the caption: {column}')
# The dialog's own desktop around it.
for x, y in ((l - 3, (t + b) // 2), (r + 2, (t + b) // 2), ((l + r) // 2, b + 2)):
    if shot.rgb(x, y) != 'c0c0c0':
        sys.exit(f'FAIL: ({x},{y}) is {shot.rgb(x, y)}, not the desktop grey')
PY

# Click the placement list's field (its top part: the rectangle includes the
# dropped list) to open it, pick the third item by keys, take it, press OK.
xdotool mousemove $((X + (pl + pr) / 2)) $((Y + pt + 8)) click 1
sleep 0.3
xdotool key --clearmodifiers Down Down Return
sleep 0.3
xdotool key --clearmodifiers Return

set +e
for _ in $(seq 1 100); do
  kill -0 $pid 2>/dev/null || break
  sleep 0.05
done
kill $pid 2>/dev/null
wait $pid
status=$?
set -e
[ "$status" -eq 1 ] || { echo "FAIL: exit status $status, expected 1"; cat "$WORK/err"; tail -20 "$WORK/trace"; exit 1; }
grep -q 'DialogBox 2003 result 1' "$WORK/trace" || { echo "FAIL: the dialog did not end by OK"; exit 1; }
# 表示位置=2 in code page 932, on a line of its own.
od -An -tx1 -v "$INI" | tr -s ' \n' ' ' | grep -q ' 0a 95 5c 8e a6 88 ca 92 75 3d 32 0d 0a' ||
  { echo "FAIL: control.ini has no placement 2:"; od -c "$INI"; exit 1; }
echo ok
