#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one real-window test script under its own Xvfb server:
#   xvfb-run.sh TEST.sh QMSMOV
# The server picks a free display itself (-displayfd), so runs side by side
# never share one.
set -euo pipefail
test_script=$1
shift
displayfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$displayfile" >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null || true; wait $xvfb_pid 2>/dev/null || true; rm -f "$displayfile"' EXIT
for _ in $(seq 1 200); do
  [ -s "$displayfile" ] && break
  kill -0 $xvfb_pid 2>/dev/null || { echo "xvfb-run: Xvfb did not start" >&2; exit 1; }
  sleep 0.05
done
number=$(tr -dc '0-9' < "$displayfile")
[ -n "$number" ] || { echo "xvfb-run: Xvfb gave no display" >&2; exit 1; }
export DISPLAY=":$number"
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
# The C locale, so the program's Japanese texts, whatever the developer's is.
unset LANGUAGE LC_ALL LC_MESSAGES QMS_LANG
export LANG=C.UTF-8
# The dialogs' window at scale 1 unless a test asks for more.
unset GDK_SCALE QMS_SCALE
# No system-wide settings of the machine's own stand in for a missing control.ini.
export XDG_CONFIG_DIRS="$displayfile.no-system-settings"
bash "$test_script" "$@"
