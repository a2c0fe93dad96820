#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The compositor's own key bindings do not reach past the layer-shell
# saver: a binding that fires on the desktop is held off while the saver
# runs (keyboard-shortcuts-inhibit), and the key ends the saver instead.
set -euo pipefail
QMSMOV=$1
WORK=$(mktemp -d)
DROP=$(mktemp -d)  # where the compositor's user may write
saver=
trap '[ -n "$saver" ] && kill $saver 2>/dev/null; rm -rf "$WORK" "$DROP"' EXIT
chmod 1777 "$DROP"
source "$(dirname "$0")/common.bash"
export QMS_WINDIR="$WORK/windows" QMS_TRACE=host,win QMS_TRACE_FILE="$WORK/trace"
input_start
swaymsg -q "bindsym F5 exec touch $DROP/bound"
# On the desktop the binding fires.
input key F5
wait_until 100 test -e "$DROP/bound" || { echo "FAIL: the binding does not fire on the desktop"; exit 1; }
rm -f "$DROP/bound"

"$QMSMOV" /s 2>"$WORK/err" &
saver=$!
wait_trace "$WORK/trace" 'every output shown' || { echo "FAIL: no saver"; cat "$WORK/trace"; exit 1; }
sleep 0.3
input key F5
wait_exit $saver
saver=
[ "$STATUS" -eq 0 ] || { echo "FAIL: exit status $STATUS"; tail -3 "$WORK/trace"; exit 1; }
sleep 0.3
[ ! -e "$DROP/bound" ] || { echo "FAIL: the binding fired under the saver"; exit 1; }
input_stop
echo ok
