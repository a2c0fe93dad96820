#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The saver on a headless screen: what ends it, what does not, what it shows.
source "$(dirname "$0")/lib.sh"

# A black screen, all of it (checked by pixels).
run black "wait 500
snap $WORK/black.png
key SPACE" /s
expect_status 0 "black run" black
python3 - "$WORK/black.png" <<PY || fail "snapshot is not all black"
import sys; sys.path.insert(0, "$(dirname "$0")")
from png import Snapshot
shot = Snapshot("$WORK/black.png")
assert (shot.width, shot.height) == (640, 480), (shot.width, shot.height)
assert all(row == bytes(640 * 3) for row in shot.rows), "non-black pixels"
PY

# Moves: 3 + 0 from the first position does not end it; 2 + 2 does.
run small "move 100 100
move 103 100
wait 100" /s
expect_status 124 "3+0 move keeps the saver" small
run big "move 100 100
move 102 102
wait 100" /s
expect_status 0 "2+2 move ends the saver" big

# A click ends it after the cursor nudge.
run click "click 200 200" /s
expect_status 0 "click" click
expect_trace click 'SetCursorPos 201 201' "nudge first step"
expect_trace click 'SetCursorPos 201 199' "nudge second step"

# Deactivation is refused; the system's close and saver commands are swallowed.
run refuse "deactivate
syscommand CLOSE
syscommand SCREENSAVE
wait 100" /s
expect_status 124 "refused deactivation and swallowed commands" refuse
expect_trace refuse 'deactivation refused' "deactivation refused"

# The input method is put back at the end only when it was on.
QMS_IME=on run imeon "key A" /s
expect_trace imeon 'WINNLSEnableIME 0x0000 on' "IME back on"
QMS_IME=off run imeoff "key A" /s
expect_no_trace imeoff 'WINNLSEnableIME 0x0000 on' "IME stays off"

# Pen extensions: registered and unregistered around the run.
QMS_PEN=1 run pen "key A" /s
expect_trace pen 'RegisterPenApp flags 1 register' "pen registration"
expect_trace pen 'RegisterPenApp flags 1 unregister' "pen unregistration"

finish
