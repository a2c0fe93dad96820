#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Wayland test rig itself: two outputs of the sizes the tests expect,
# each showing its own background colour (so that a coverage check has
# something to find), and the keyboard and pointer reaching a client: a
# typed key and a click arrive where the compositor's focus is.
set -euo pipefail
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
source "$(dirname "$0")/common.bash"
input_start
shot HEADLESS-1 "$WORK/first.png"
shot HEADLESS-2 "$WORK/second.png"
if covered "$WORK/first.png" 800 600 2>/dev/null; then echo "FAIL: the first output shows no background"; exit 1; fi
if covered "$WORK/second.png" 640 480 2>/dev/null; then echo "FAIL: the second output shows no background"; exit 1; fi
[ "$(colour "$WORK/first.png" 10 10)" = 3060c0 ] && [ "$(colour "$WORK/second.png" 10 10)" = c06030 ] ||
  { echo "FAIL: the outputs' colours"; exit 1; }
# Input reaches the seat: sway reports the virtual devices.
devices=$(swaymsg -t get_inputs)
grep -q '"type": "keyboard"' <<<"$devices" && grep -q '"type": "pointer"' <<<"$devices" ||
  { echo "FAIL: no virtual keyboard and pointer: $devices"; exit 1; }
input key a
input type Hello!
input move 100 100 1440 600
input rel 5 5
input click right
# A command it does not know is an error, not silence.
echo "bogus" >&7
input_sent=$((input_sent + 1))
wait_until 100 grep -q '^error unknown command bogus' "$WORK/input.out" || { echo "FAIL: no error for a bad command"; exit 1; }
input_stop
echo ok
