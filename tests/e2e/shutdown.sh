#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The end of a run that the host decides (the script runs out, a script line
# fails) after a password prompt was cancelled with the mouse: the cursor is
# then far from the saver's movement reference, so the deactivation of the
# saver window on its way out would ask for the password again. Every
# clean-up must run once and no second prompt may open.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../support/disc.bash"
test_disc "$WORK" "$QMS_WINDIR" 1 TEN.MOV
cp932() { printf '%s' "$1" | iconv -f UTF-8 -t CP932; }
# Protection on, password "Hello", volume level 5.
printf '[Screen Saver]\r\n%s=kH+&F\r\n[ScreenSaver.QuellMoor Movie]\r\nPWProtected=1\r\n%s=5\r\n' \
  "$(cp932 パスワード)" "$(cp932 再生音量)" > "$QMS_WINDIR/control.ini"

# A click brings the prompt (centred on 640x480: Cancel at 355-435, 306-334),
# a click on Cancel closes it; then the run ends.
cancel="wait 200
click 320 240
wait 100
click 395 320
wait 100"

# name | what ends the run | its exit status
for row in "scriptend||124" "badline|snap /nonexistent-folder/x.png|2"; do
  IFS='|' read -r name last status <<<"$row"
  QMS_WAVEOUT=0xFFFF4000 QMS_IME=on run "$name" "$cancel
$last" /s
  expect_status "$status" "$name" "$name"
  prompts=$(grep -c 'win: CreateWindowEx 0x[0-9A-F]* class "#32770"' "$WORK/$name.trace" || true)
  [ "$prompts" -eq 1 ] || fail "$name: $prompts password prompts opened, expected 1"
  expect_trace "$name" 'win: CreateWindowEx refused: the run is ending' "$name: the second prompt refused"
  destroys=$(grep -c 'msg: send 0x1000 WM_DESTROY' "$WORK/$name.trace" || true)
  [ "$destroys" -eq 1 ] || fail "$name: the saver window got WM_DESTROY $destroys times, expected once"
  expect_trace "$name" 'movie: QTTerminate' "$name: the toolbox left"
  expect_trace "$name" 'wave: waveOutSetVolume\(0, 0x24922492\)' "$name: the volume put back"
  expect_trace "$name" 'ime: WINNLSEnableIME 0x0000 on' "$name: the input method put back"
  expect_trace "$name" "host: exit $status\$" "$name: the program's entry returned"
done

finish
