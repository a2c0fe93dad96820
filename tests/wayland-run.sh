#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one Wayland test script on a headless compositor of its own:
#   wayland-run.sh TEST.sh QMSMOV
# The compositor refuses to run as root, so as root it runs as a system user
# of the tests' own (made here the first time), in a runtime folder of its
# own (0700, the user's); the programs under test connect to its socket.
# Two outputs: HEADLESS-1 (800x600) and HEADLESS-2 (640x480) to its right,
# each with a coloured background, so that what is left uncovered shows.
# Exit 77 (skipped) with the reason where no compositor can run here.
set -euo pipefail
test_script=$1
shift
skip() { echo "SKIP: $*"; exit 77; }
command -v sway >/dev/null && command -v swaymsg >/dev/null && command -v grim >/dev/null ||
  skip "sway, swaymsg or grim is not installed (tools/setup.sh installs them)"
source "$(dirname "$0")/support/compositor.bash"
WL_BASE=$(mktemp -d /tmp/qms-wayland.XXXXXX)
chmod 755 "$WL_BASE"
export XDG_RUNTIME_DIR="$WL_BASE/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
[ ${#runas[@]} -eq 0 ] || chown qmswl: "$XDG_RUNTIME_DIR"
cat > "$WL_BASE/config" <<'CFG'
output HEADLESS-1 mode 800x600 position 0 0 bg #3060c0 solid_color
default_border none
focus_follows_mouse no
CFG
chmod 644 "$WL_BASE/config"
sway_pid=
cleanup() {
  if [ -n "$sway_pid" ]; then kill "$sway_pid" 2>/dev/null || true; wait "$sway_pid" 2>/dev/null || true; fi
  rm -rf "$WL_BASE"
}
trap cleanup EXIT
"${runas[@]}" env -i PATH="$PATH" HOME=/nonexistent XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" \
  WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  sway -c "$WL_BASE/config" >"$WL_BASE/sway.log" 2>&1 &
sway_pid=$!
socket=
for _ in $(seq 1 200); do
  socket=$(cd "$XDG_RUNTIME_DIR" && ls wayland-[0-9] 2>/dev/null | head -1) || true
  SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock 2>/dev/null | head -1) || true
  [ -n "$socket" ] && [ -n "$SWAYSOCK" ] && break
  kill -0 "$sway_pid" 2>/dev/null || { cat "$WL_BASE/sway.log" >&2; skip "sway does not start here"; }
  sleep 0.05
done
[ -n "$socket" ] || { cat "$WL_BASE/sway.log" >&2; echo "wayland-run: sway gave no socket" >&2; exit 1; }
export WAYLAND_DISPLAY=$socket SWAYSOCK
# The runner's own pid of the compositor, for the test that kills it (the
# pid of runuser is not the compositor's).
SWAY_PID=$(pgrep -u qmswl -x sway -n 2>/dev/null || echo "$sway_pid")
export SWAY_PID WL_BASE
swaymsg -q create_output
swaymsg -q output HEADLESS-2 mode 640x480 position 800 0 bg '#c06030' solid_color
unset DISPLAY
export SDL_VIDEODRIVER=wayland SDL_AUDIODRIVER=dummy
# The dialogs' window at scale 1 unless a test asks for more.
unset QMS_SCALE
bash "$test_script" "$@"
