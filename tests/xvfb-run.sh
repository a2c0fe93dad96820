#!/usr/bin/env bash
# Runs one real-window test script under its own Xvfb server:
#   xvfb-run.sh TEST.sh QMSMOV
set -euo pipefail
test_script=$1
shift
for n in $(seq 90 140); do
  [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || { display=":$n"; break; }
done
Xvfb "$display" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null || true; wait $xvfb_pid 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  [ -e /tmp/.X11-unix/X${display#:} ] && break
  sleep 0.05
done
export DISPLAY=$display
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
bash "$test_script" "$@"
