# SPDX-License-Identifier: GPL-3.0-or-later
# Shared helpers of the Wayland test scripts (sourced, not run), on the
# compositor that wayland-run.sh started.
source "$(dirname "${BASH_SOURCE[0]}")/../xvfb/common.bash"

# input_start [LAYOUT [VARIANT]]: the tests' one keyboard and pointer
# (wlinput, or the command in the array input_tool), fed through a pipe on
# descriptor 7; `input COMMAND` sends one command and waits until the
# compositor has seen it.
input_start() {
  mkfifo "$WORK/input.in"
  [ -n "${input_tool+set}" ] || input_tool=("${QMS_WLINPUT:?QMS_WLINPUT names the wlinput tool}")
  "${input_tool[@]}" "$@" <"$WORK/input.in" >"$WORK/input.out" 2>&1 &
  input_pid=$!
  exec 7>"$WORK/input.in"
  input_sent=0
  wait_until 100 grep -q '^ready' "$WORK/input.out" || { echo "FAIL: no virtual input"; cat "$WORK/input.out"; exit 1; }
}
# answered N: wlinput has answered N commands.
answered() { [ "$(grep -c -E '^(ok|error)' "$WORK/input.out")" -ge "$1" ]; }
input() {
  echo "$*" >&7
  input_sent=$((input_sent + 1))
  wait_until 100 answered "$input_sent" || { echo "FAIL: input \"$*\" got no answer"; cat "$WORK/input.out"; exit 1; }
  ! tail -1 "$WORK/input.out" | grep -q '^error' || { echo "FAIL: input \"$*\": $(tail -1 "$WORK/input.out")"; exit 1; }
}
input_stop() {
  exec 7>&-
  wait "$input_pid" 2>/dev/null || true
}

# stop_at FILE PATTERN PID: stops the process (SIGSTOP) as soon as its trace
# has a line matching PATTERN (a regular expression), polled every
# millisecond, so that what the compositor shows next is what the process
# had drawn by then; fails when no such line comes within 10 s or the
# process ends first. `kill -CONT PID` lets it go on.
stop_at() {
  python3 - "$@" <<'PY'
import os, re, signal, sys, time
path, pattern, pid = sys.argv[1], re.compile(sys.argv[2]), int(sys.argv[3])
end = time.monotonic() + 10
while time.monotonic() < end:
    try:
        with open(path) as f:
            if any(pattern.search(line) for line in f):
                os.kill(pid, signal.SIGSTOP)
                sys.exit(0)
    except FileNotFoundError:
        pass
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        sys.exit("the process ended first")
    time.sleep(0.001)
sys.exit("no line matching " + sys.argv[2])
PY
}

# windows: the compositor's outputs, workspaces and windows, one a line.
windows() {
  swaymsg -t get_tree | python3 -c '
import json, sys
def walk(n, d=0):
    r = n["rect"]
    print("  " * d, n.get("type"), n.get("name"), "%dx%d+%d+%d" % (r["width"], r["height"], r["x"], r["y"]),
          "fullscreen", n.get("fullscreen_mode"), "visible", n.get("visible"), "focused", n.get("focused"))
    for c in n.get("nodes", []) + n.get("floating_nodes", []): walk(c, d + 1)
walk(json.load(sys.stdin))'
}

# shot OUTPUT FILE: one output's picture as PNG.
shot() { grim -o "$1" "$2"; }

# colour FILE X Y: the pixel's colour as RRGGBB.
colour() {
  python3 - "$@" <<'PY'
import sys
sys.path.insert(0, __import__('os').environ['QMS_SOURCE_DIR'] + '/tests/e2e')
from png import Snapshot
print(Snapshot(sys.argv[1]).pixel(int(sys.argv[2]), int(sys.argv[3])).hex())
PY
}

# covered FILE W H [BOX]: the picture is W by H and black all over, or, with
# BOX (the movie's size, WxH, centred), black round a box that is mostly lit
# (BOX? : lit or not).
covered() {
  python3 - "$@" <<'PY'
import sys
sys.path.insert(0, __import__('os').environ['QMS_SOURCE_DIR'] + '/tests/e2e')
from png import Snapshot
shot = Snapshot(sys.argv[1])
w, h = int(sys.argv[2]), int(sys.argv[3])
if (shot.width, shot.height) != (w, h):
    sys.exit(f"the picture is {shot.width}x{shot.height}, not {w}x{h}")
box = (0, 0, 0, 0)
if len(sys.argv) > 4:
    bw, bh = map(int, sys.argv[4].rstrip('?').split('x'))
    box = ((w - bw) // 2, (h - bh) // 2, (w + bw) // 2, (h + bh) // 2)
lit = lambda x, y: max(shot.pixel(x, y)) > 16
inside = [(x, y) for y in range(box[1], box[3], 4) for x in range(box[0], box[2], 4)]
outside = [(x, y) for y in range(0, h, 4) for x in range(0, w, 4)
           if not (box[0] <= x < box[2] and box[1] <= y < box[3]) and lit(x, y)]
if outside:
    sys.exit(f"{len(outside)} lit pixels outside {box}, e.g. {outside[:3]} {shot.pixel(*outside[0])}")
if inside and not sys.argv[4].endswith('?') and sum(lit(x, y) for x, y in inside) < len(inside) // 2:
    sys.exit(f"the movie's box {box} is mostly dark")
PY
}

# where: the program's window as the compositor has it, "X Y W H TYPE".
where() {
  swaymsg -t get_tree | python3 -c '
import json, sys
def walk(n):
    if n.get("app_id") == "qmsmov":
        r = n["rect"]; print(r["x"], r["y"], r["width"], r["height"], n["type"]); sys.exit()
    for c in n.get("nodes", []) + n.get("floating_nodes", []): walk(c)
walk(json.load(sys.stdin))'
}

# drag_caption X Y W BELOW: a drag of the window at X Y (W wide) by its
# caption, BELOW pixels under its top, 50 right and 30 down in five steps;
# fails unless the window moved by that much.
drag_caption() {
  local x=$1 y=$2 w=$3 below=$4 x2 y2
  input move $((x + w / 2)) $((y + below)) 1440 600
  input down
  for _ in 1 2 3 4 5; do input rel 10 6; sleep 0.05; done
  input up
  sleep 0.3
  read -r x2 y2 _ < <(where)
  [ $((x2 - x)) -eq 50 ] && [ $((y2 - y)) -eq 30 ] ||
    { echo "FAIL: the drag moved the window by $((x2 - x)),$((y2 - y)), not 50,30"; exit 1; }
}
