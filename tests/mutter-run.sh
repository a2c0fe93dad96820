#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one test script on a headless mutter of its own (one virtual monitor,
# 1024x768, no X11), in a D-Bus session of its own:
#   mutter-run.sh TEST.sh QMSMOV
# As root the compositor runs as the tests' system user qmswl (as
# wayland-run.sh does), in a runtime folder of its own (0700). The script
# gets WAYLAND_DISPLAY, DBUS_SESSION_BUS_ADDRESS and, in $AS_COMPOSITOR, the
# command prefix that runs a program as the compositor's user (its session
# bus lets in no one else). Exit 77 (skipped) with the reason where mutter
# cannot run here.
set -euo pipefail
test_script=$1
shift
skip() { echo "SKIP: $*"; exit 77; }
command -v mutter >/dev/null && command -v dbus-run-session >/dev/null ||
  skip "mutter or dbus-run-session is not installed (tools/setup.sh installs them)"
source "$(dirname "$0")/support/compositor.bash"
MUTTER_BASE=$(mktemp -d /tmp/qms-mutter.XXXXXX)
chmod 755 "$MUTTER_BASE"
export XDG_RUNTIME_DIR="$MUTTER_BASE/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
touch "$MUTTER_BASE/bus" "$MUTTER_BASE/pid"
chmod 666 "$MUTTER_BASE/bus" "$MUTTER_BASE/pid"
[ ${#runas[@]} -eq 0 ] || chown qmswl: "$XDG_RUNTIME_DIR"
session_pid=
cleanup() {
  # The session's bus goes with the compositor.
  if [ -s "$MUTTER_BASE/pid" ]; then kill "$(cat "$MUTTER_BASE/pid")" 2>/dev/null || true; fi
  if [ -n "$session_pid" ]; then wait "$session_pid" 2>/dev/null || true; fi
  rm -rf "$MUTTER_BASE"
}
trap cleanup EXIT
# The session's bus address is written out for the test's own D-Bus client,
# the compositor's pid for the clean-up.
"${runas[@]}" env -i PATH="$PATH" HOME=/nonexistent XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" BASE="$MUTTER_BASE" \
  dbus-run-session -- sh -c 'echo "$DBUS_SESSION_BUS_ADDRESS" > "$BASE/bus"; echo $$ > "$BASE/pid"
    exec mutter --headless --wayland --no-x11 --virtual-monitor 1024x768' \
  >"$MUTTER_BASE/mutter.log" 2>&1 &
session_pid=$!
socket=
for _ in $(seq 1 200); do
  socket=$(cd "$XDG_RUNTIME_DIR" && ls wayland-[0-9] 2>/dev/null | head -1) || true
  [ -n "$socket" ] && [ -s "$MUTTER_BASE/bus" ] && break
  kill -0 "$session_pid" 2>/dev/null || { cat "$MUTTER_BASE/mutter.log" >&2; skip "mutter does not start here"; }
  sleep 0.05
done
[ -n "$socket" ] || { cat "$MUTTER_BASE/mutter.log" >&2; skip "mutter gave no Wayland socket"; }
DBUS_SESSION_BUS_ADDRESS=$(cat "$MUTTER_BASE/bus")
AS_COMPOSITOR="${runas[*]}"
export WAYLAND_DISPLAY=$socket DBUS_SESSION_BUS_ADDRESS AS_COMPOSITOR MUTTER_BASE
unset DISPLAY
export SDL_VIDEODRIVER=wayland SDL_AUDIODRIVER=dummy
bash "$test_script" "$@"
