#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Started by the idle daemon as the README says (swayidle timeout ...
# 'qmsmov /s' timeout ... 'lock'), the saver keeps no later timeout from
# firing while it plays: it asks for no idle inhibition, on either host.
# A compositor rule can do it for the saver's SDL window: the common
# "inhibit_idle fullscreen for every window" holds the later timeout off,
# and the README's rule that leaves the saver out does not.
set -euo pipefail
QMSMOV=$1
WORK=$(mktemp -d)
idle=
# (A saver left running ends with the compositor, when the runner stops it.)
trap '[ -n "$idle" ] && kill $idle 2>/dev/null; rm -rf "$WORK"' EXIT
source "$(dirname "$0")/common.bash"
command -v swayidle >/dev/null || { echo "SKIP: swayidle is not installed (tools/setup.sh installs it)"; exit 77; }
export QMS_WINDIR="$WORK/windows" QMS_TRACE=host,win
input_start
FAILED=0
fail() {
  echo "FAIL [$case]: $*"
  FAILED=1
}
# case NAME HOST RULE LOCKS: the saver started by swayidle after 1 s of
# idleness, the "lock" due 3 s after; LOCKS yes or no: it fires while the
# saver plays.
run() {
  case=$1
  local host=$2 rule=$3 locks=$4
  if [ "$host" = sdl ]; then
    export QMS_LAYER_SHELL=off ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0  # (see saver.sh)
  else
    unset QMS_LAYER_SHELL
  fi
  [ -z "$rule" ] || swaymsg -q "for_window $rule inhibit_idle fullscreen"
  rm -f "$WORK/trace" "$WORK/locked"
  input rel 1 1  # idleness starts now
  QMS_TRACE_FILE="$WORK/trace" swayidle timeout 1 "exec $QMSMOV /s" timeout 3 "touch $WORK/locked" 2>>"$WORK/swayidle.err" &
  idle=$!
  wait_trace "$WORK/trace" 'first frame presented' 100 || { fail "swayidle did not start the saver"; return; }
  if [ "$locks" = yes ]; then
    wait_until 100 test -e "$WORK/locked" || fail "the later timeout did not fire while the saver played"
  else
    sleep 4
    [ ! -e "$WORK/locked" ] || fail "the later timeout fired under the rule"
  fi
  grep -q 'exit' "$WORK/trace" && fail "the saver ended early: $(tail -3 "$WORK/trace")"
  input key a
  wait_trace "$WORK/trace" 'host: exit 0' || fail "the saver did not end on a key"
  kill $idle 2>/dev/null || true
  wait $idle 2>/dev/null || true
  idle=
}
run layer-shell layer-shell "" yes
run sdl sdl "" yes
# The rule a user may have, first with the saver left out, then not.
run "sdl, the saver left out of the rule" sdl '[app_id="^(?!qmsmov$).*"]' yes
run "sdl, a rule for every window" sdl '[app_id=".*"]' no
input_stop
[ $FAILED -eq 0 ] && echo ok
exit $FAILED
