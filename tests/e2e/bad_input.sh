#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Bad scripts and settings: a clear message on standard error and status 2.
source "$(dirname "$0")/lib.sh"

bad() {  # NAME SCRIPT EXPECTED-ERROR-PATTERN [env assignments...]
  local name=$1 script=$2 pattern=$3
  shift 3
  printf '%s\n' "$script" > "$WORK/$name.script"
  set +e
  env QMS_SCRIPT="$WORK/$name.script" "$@" timeout 30 "$QMSMOV" /s >/dev/null 2>"$WORK/$name.err"
  STATUS=$?
  set -e
  [ "$STATUS" -eq 2 ] || fail "$name: status $STATUS, expected 2"
  grep -q -E -- "$pattern" "$WORK/$name.err" || fail "$name: stderr lacks /$pattern/: $(cat "$WORK/$name.err")"
}

bad verb "wait 10
jump 1 2" 'line 2: unknown step'
bad number "wait ten" 'line 1: wait needs milliseconds'
bad key "key NOSUCHKEY" 'unknown key'
bad button "click 1 2 fourth" 'unknown button'
bad channel "wait 1" 'unknown trace channel "bogus"' QMS_TRACE=win,bogus
bad host "wait 1" 'QMS_HOST must be' QMS_HOST=vga
bad screen "wait 1" 'QMS_SCREEN' QMS_SCREEN=big
bad time "wait 1" 'QMS_LOCALTIME' QMS_LOCALTIME=yesterday
bad wave "wait 1" 'QMS_WAVEOUT' QMS_WAVEOUT=loud
bad ime "wait 1" 'QMS_IME' QMS_IME=maybe
bad movies "wait 1" 'QMS_MOVIES' QMS_MOVIES=broken
bad scale "wait 1" 'QMS_SCALE must be a whole number 1 to 8, not "0"' QMS_SCALE=0
bad scale-fraction "wait 1" 'QMS_SCALE must be a whole number 1 to 8, not "1.5"' QMS_SCALE=1.5
bad snapdir "snap /nonexistent/dir/x.png" 'cannot write'

# The real host without a display, or with a video driver that shows no
# window, says why and ends at once with 2 (it never runs invisibly).
# (DISPLAY=:1999 names a display that is not there. A sanitizer build lists
# the leak suppressions it used on standard error.)
nodisplays=(
  "SDL_VIDEODRIVER=|neither DISPLAY nor WAYLAND_DISPLAY is set"
  "SDL_VIDEODRIVER=dummy|the video driver dummy shows no window"
  "SDL_VIDEODRIVER=offscreen|the video driver offscreen shows no window"
  "DISPLAY=:1999 SDL_VIDEODRIVER=|the display named cannot be opened (SDL fell back to its offscreen driver)"
  "DISPLAY=:1999 SDL_VIDEODRIVER=x11|x11 not available"
)
for row in "${nodisplays[@]}"; do
  setting=${row%%|*}
  set +e
  env -u DISPLAY -u WAYLAND_DISPLAY QMS_HOST=sdl LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0" \
    $setting timeout 10 "$QMSMOV" /s >/dev/null 2>"$WORK/nodisplay.err"
  STATUS=$?
  set -e
  [ "$STATUS" -eq 2 ] || fail "no display ($setting): status $STATUS, expected 2"
  expected="qmsmov: no display: ${row#*|} (set DISPLAY, or QMS_HOST=headless for a run without one)"
  [ "$(cat "$WORK/nodisplay.err")" = "$expected" ] ||
    fail "no display ($setting): stderr is: $(cat "$WORK/nodisplay.err")"
done

set +e
QMS_SCRIPT=/nonexistent/script timeout 30 "$QMSMOV" /s >/dev/null 2>"$WORK/noscript.err"
STATUS=$?
set -e
[ "$STATUS" -eq 2 ] || fail "missing script: status $STATUS"
grep -q 'cannot read the script' "$WORK/noscript.err" || fail "missing script: no message"

# A run without a script ends at once with 124, its windows destroyed.
set +e
QMS_TRACE=win timeout 30 "$QMSMOV" /s 2>"$WORK/empty.err"
STATUS=$?
set -e
[ "$STATUS" -eq 124 ] || fail "no script: status $STATUS, expected 124"
grep -q 'DestroyWindow' "$WORK/empty.err" || fail "no script: windows not destroyed"

finish
