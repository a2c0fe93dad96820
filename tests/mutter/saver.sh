#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The saver on mutter, which offers no layer shell (so the SDL host serves
# it) and no screenshots: by the trace, its window covers the one monitor,
# shown before the movie's first picture; the pointer moved through the
# compositor's remote-desktop interface ends it with 0; SIGTERM ends it with
# 143, its window destroyed and the one-saver lock let go (a new start
# plays). Keys sent through that interface take the keyboard focus off the
# window instead of reaching it, so no key case runs here.
set -euo pipefail
QMSMOV=$1
WORK=$(mktemp -d)
chmod 755 "$WORK"
saver=
trap '[ -n "$saver" ] && kill $saver 2>/dev/null; [ -n "${KEEP:-}" ] || rm -rf "$WORK"' EXIT
source "$(dirname "$0")/../wayland/common.bash"
source "$(dirname "$0")/../support/disc.bash"
test_disc "$WORK" "$WORK/windows" 1 BIG.MOV
export QMS_WINDIR="$WORK/windows" QMS_TRACE=host,win,input,movie
# SDL's Wayland windows draw through the GL driver, which leaves allocations
# of its own in a library unloaded before the leak check, where no
# suppression can name it (as in the sway saver test's SDL runs).
export ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0
FAILED=0
fail() {
  echo "FAIL: $*"
  FAILED=1
}

# shellcheck disable=SC2206 # the prefix is words
input_tool=($AS_COMPOSITOR env DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" "${QMS_RDINPUT:?QMS_RDINPUT names the rdinput tool}")
input_start

# start NAME: the saver started and playing, its trace in $trace.
start() {
  trace="$WORK/$1.trace"
  QMS_TRACE_FILE="$trace" "$QMSMOV" /s 2>"$WORK/$1.err" &
  saver=$!
  wait_trace "$trace" 'draws movie' || { fail "$1: no movie"; cat "$trace" "$WORK/$1.err"; return 1; }
}
# ends NAME STATUS: the saver ends with STATUS.
ends() {
  wait_exit $saver
  saver=
  [ "$STATUS" -eq "$2" ] || { fail "$1: exit status $STATUS, not $2"; tail -5 "$trace"; cat "$WORK/$1.err"; }
}
before() { awk -v a="$1" -v b="$2" '$0 ~ a && !x { x = NR } $0 ~ b && !y { y = NR } END { exit !(x && y && x < y) }' "$trace"; }

# Covered: one full-screen window of the monitor's size, no other needed,
# shown before the movie; no grab warning.
if start cover; then
  grep -q 'host: full-screen window 1024x768' "$trace" || fail "not a full-screen window of the monitor: $(grep host: "$trace" | head -3)"
  grep -q 'host: 0 other monitors covered black' "$trace" || fail "other monitors: $(grep 'monitors' "$trace")"
  grep -q 'layer-shell' "$trace" && fail "the layer-shell host ran"
  before 'every output shown' 'draws movie' || fail "the movie came before the window was shown: $(grep host: "$trace")"
  grep -q 'cannot take the keyboard' "$WORK/cover.err" && fail "a warning: $(cat "$WORK/cover.err")"
  # The pointer moved ends it (the first move only tells where it stands).
  input move 40 30
  wait_trace "$trace" 'input: move' || fail "the pointer's move did not arrive"
  input move 40 30
  ends cover 0
  grep -q 'PostQuitMessage 0' "$trace" || fail "the saver did not quit by itself"
fi

# SIGTERM: 143, the window destroyed, the lock let go.
if start term; then
  kill -TERM $saver
  ends term 143
  grep -q 'host: ending the run with status 143' "$trace" || fail "no clean ending: $(tail -3 "$trace")"
  grep -q 'DestroyWindow' "$trace" || fail "the saver's window was not destroyed"
  if start again; then
    kill -TERM $saver
    ends again 143
  else
    fail "no new start after SIGTERM (the lock kept?)"
  fi
fi
input_stop
[ $FAILED -eq 0 ] && echo ok
exit $FAILED
