#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Text from the keyboard's layout through its compose sequences, on the
# layer-shell host: with a layout of dead keys (US international), the
# password "a^b" set headless is typed at the prompt as a, the dead
# circumflex, space, b; the saver ends with 0. (Without compose the dead
# key types nothing and the space a blank: the password would be wrong.)
set -euo pipefail
QMSMOV=$1
WORK=$(mktemp -d)
saver=
trap '[ -n "$saver" ] && kill $saver 2>/dev/null; rm -rf "$WORK"' EXIT
source "$(dirname "$0")/common.bash"
export QMS_WINDIR="$WORK/windows" QMS_TRACE=host,dialog QMS_TRACE_FILE="$WORK/trace"
mkdir -p "$QMS_WINDIR"
# Protection on and the password set, as the configure dialog does it.
printf 'wait 100\nkey alt+R\nkey alt+S\ntype a^b\nkey TAB\ntype a^b\nkey RETURN\nkey RETURN\n' > "$WORK/script"
QMS_HOST=headless QMS_SCRIPT="$WORK/script" QMS_TRACE_FILE="$WORK/set.trace" "$QMSMOV" /c 2>/dev/null || true
grep -q 'DialogBox 2000 result 1' "$WORK/set.trace" || { echo "FAIL: no password set"; exit 1; }
input_start us intl
"$QMSMOV" /s 2>"$WORK/err" &
saver=$!
wait_trace "$WORK/trace" 'every output shown' || { echo "FAIL: no saver"; cat "$WORK/trace"; exit 1; }
grep -q 'layer-shell' "$WORK/trace" || { echo "FAIL: not the layer-shell host"; exit 1; }
input key space
wait_trace "$WORK/trace" 'DialogBox 2001 owner' || { echo "FAIL: no prompt"; exit 1; }
sleep 0.3
input type a
input key dead_circumflex
input key space
input type b
input key Return
wait_exit $saver
saver=
[ "$STATUS" -eq 0 ] || { echo "FAIL: exit status $STATUS: $(grep dialog: "$WORK/trace" | tail -3)"; exit 1; }
grep -q 'DialogBox 2001 result 1' "$WORK/trace" || { echo "FAIL: the password was not accepted"; exit 1; }
input_stop
echo ok
