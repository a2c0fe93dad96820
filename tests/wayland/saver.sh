#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The saver on a Wayland compositor with two outputs, through the
# layer-shell host and then, on the same compositor, through the SDL host
# (QMS_LAYER_SHELL=off): both outputs black from the movie's first picture
# on, the movie centred on the first;
# a key, a click and a move each end it with 0; with protection on, a key
# brings the password prompt over the saver with the cursor shown, a wrong
# password leaves it running and the right one ends it.
set -euo pipefail
QMSMOV=$1
WORK=$(mktemp -d)
saver=
trap '[ -n "$saver" ] && kill $saver 2>/dev/null; [ -n "${KEEP:-}" ] || rm -rf "$WORK"' EXIT
source "$(dirname "$0")/common.bash"
source "$(dirname "$0")/../support/disc.bash"
test_disc "$WORK" "$WORK/windows" 1 BIG.MOV
export QMS_WINDIR="$WORK/windows" QMS_TRACE=host,win,dialog,movie
input_start
FAILED=0
fail() {
  echo "FAIL [$host]: $*"
  FAILED=1
}

# start NAME: the saver started, its trace in $WORK/NAME.trace.
start() {
  trace="$WORK/$host.$1.trace"
  QMS_TRACE_FILE="$trace" "$QMSMOV" /s 2>"$WORK/$host.$1.err" &
  saver=$!
  wait_trace "$trace" 'first frame presented' || { fail "$1: no frame"; cat "$trace" "$WORK/$host.$1.err"; return 1; }
}
# ends NAME: the saver ends by itself with 0.
ends() {
  wait_exit $saver
  saver=
  [ "$STATUS" -eq 0 ] || { fail "$1: exit status $STATUS"; tail -5 "$trace"; cat "$WORK/$host.$1.err"; return 1; }
  grep -q 'PostQuitMessage 0' "$trace" || fail "$1: the saver did not quit by itself"
}

for host in ${QMS_WAYLAND_HOSTS:-layer-shell sdl}; do
  if [ $host = sdl ]; then
    export QMS_LAYER_SHELL=off
    # SDL's Wayland windows draw through the GL driver, which leaves
    # allocations of its own in a library unloaded before the leak check,
    # where no suppression can name it: leaks are checked on the other runs.
    export ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0
  else
    unset QMS_LAYER_SHELL
  fi
  # Covered from the first picture of the movie on: the saver is stopped the
  # moment it has drawn it, and no output shows its background then. The
  # host says when the compositor has shown every output, and that comes
  # before the movie.
  start cover || continue
  stop_at "$trace" 'draws movie' $saver || fail "stopped at the movie: $(tail -3 "$trace")"
  shot HEADLESS-1 "$WORK/first.png"
  shot HEADLESS-2 "$WORK/second.png"
  kill -CONT $saver
  covered "$WORK/first.png" 800 600 320x240? || fail "the first output at the movie's first picture"
  covered "$WORK/second.png" 640 480 || fail "the second output at the movie's first picture"
  before() { awk -v a="$1" -v b="$2" '$0 ~ a && !x { x = NR } $0 ~ b && !y { y = NR } END { exit !(x && y && x < y) }' "$trace"; }
  before 'every output shown' 'draws movie' || fail "the movie came before every output was shown: $(grep -E 'host:|draws' "$trace" | head -12)"
  wait_trace "$trace" 'cursor hidden' || fail "the cursor is shown"
  if [ $host = layer-shell ]; then
    grep -q 'host: layer-shell: 2 outputs' "$trace" || fail "not the layer-shell host: $(grep host: "$trace" | head -3)"
  elif grep -q 'layer-shell' "$trace"; then
    fail "the layer-shell host ran"
  fi
  grep -q 'cannot take the keyboard' "$WORK/$host.cover.err" && fail "a warning: $(cat "$WORK/$host.cover.err")"
  wait_trace "$trace" 'draws movie' || fail "no movie"
  sleep 0.3
  shot HEADLESS-1 "$WORK/first.png"
  shot HEADLESS-2 "$WORK/second.png"
  covered "$WORK/first.png" 800 600 320x240 || fail "the movie on the first output"
  covered "$WORK/second.png" 640 480 || { fail "the second output with the movie playing"; windows; }
  input key a
  ends cover

  # A click, a move of the pointer.
  # (The pointer is put somewhere new first: a move to where it stands is none.)
  at=100
  for step in "click" "rel 40 30"; do
    start "$step" || continue
    sleep 0.3
    at=$((at + 100))
    input move $at 300 1440 600
    [ "$step" = click ] || sleep 0.3
    input $step
    ends "$step"
  done

  # Protection on, the password "Hello" as the change-password dialog stores it.
  printf '[Screen Saver]\r\nパスワード=kH+&F\r\n[ScreenSaver.QuellMoor Movie]\r\nPWProtected=1\r\n' |
    iconv -f UTF-8 -t CP932 > "$QMS_WINDIR/control.ini"
  start password || continue
  sleep 0.3
  input key space
  wait_trace "$trace" 'DialogBox 2001 owner' || fail "no password prompt"
  wait_trace "$trace" 'cursor shown' || fail "no cursor over the prompt"
  sleep 0.3
  shot HEADLESS-1 "$WORK/prompt.png"
  covered "$WORK/prompt.png" 800 600 2>/dev/null && fail "the prompt does not show"
  input type Nope
  input key Return
  wait_trace "$trace" 'DialogBox 2002 owner' || fail "the wrong password: no notice"
  sleep 0.2
  input key Return
  wait_trace "$trace" 'DialogBox 2001 result 0' || fail "the wrong password: no answer"
  sleep 0.5
  kill -0 $saver 2>/dev/null || fail "a wrong password ended the saver"
  input key space
  second_prompt() { [ "$(grep -c 'DialogBox 2001 owner' "$trace")" -ge 2 ]; }
  wait_until 100 second_prompt || fail "no second prompt"
  sleep 0.3
  input type Hello
  input key Return
  ends password
  grep -q 'DialogBox 2001 result 1' "$trace" || fail "the password was not accepted"
  rm "$QMS_WINDIR/control.ini"
done
input_stop
[ $FAILED -eq 0 ] && echo ok
exit $FAILED
