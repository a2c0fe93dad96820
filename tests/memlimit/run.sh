#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The protected saver under an address-space limit (prlimit --as) at a few
# limits around the edge where its movie can no longer be had: below the
# memory the movie needs, the decoding thread cannot start or the open
# cannot allocate. Whatever the limit, a saver that took the screen keeps it
# until the password is typed, and then ends with 0: the movie is refused
# with its reason, the saver runs on. A limit too low to start at all ends
# the program before it covers anything.
#
# Run on a real display with the release program (a sanitizer build reserves
# more address space than any limit here allows), from `make check`:
#   bash tests/xvfb-run.sh tests/memlimit/run.sh build/qmsmov
set -euo pipefail
QMSMOV=$1
WORK=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -9 $pid 2>/dev/null; rm -rf "$WORK"' EXIT
source "$(dirname "$0")/../support/disc.bash"
source "$(dirname "$0")/../xvfb/common.bash"
test_disc "$WORK" "$WORK/windows" 2 TEN.MOV TEN.MOV
# Protection on, the password "Hello" as the change-password dialog stores it.
printf '[Screen Saver]\r\nパスワード=kH+&F\r\n[ScreenSaver.QuellMoor Movie]\r\nPWProtected=1\r\n' |
  iconv -f UTF-8 -t CP932 > "$WORK/windows/control.ini"
export QMS_WINDIR="$WORK/windows" QMS_TRACE=host,movie,dialog

die() { echo "FAIL: $*"; [ -f "$trace" ] && tail -15 "$trace"; cat "$WORK/err" 2>/dev/null | grep -v Fontconfig | head -5; exit 1; }

# saver LIMIT_KB (0: none): starts the saver, leaving its pid in $pid and
# its trace in $trace.
saver() {
  trace="$WORK/trace.$1"
  if [ "$1" -eq 0 ]; then
    QMS_TRACE_FILE="$trace" "$QMSMOV" /s 2>"$WORK/err" &
  else
    QMS_TRACE_FILE="$trace" prlimit --as=$(($1 * 1024)) "$QMSMOV" /s 2>"$WORK/err" &
  fi
  pid=$!
}
# The password ends the saver: status 0, the prompt's own result.
password_ends_it() {
  xdotool key --clearmodifiers space
  wait_trace "$trace" 'DialogBox 2001 owner' 100 || die "$1: no password prompt"
  sleep 0.2
  xdotool type --delay 20 Hello
  xdotool key Return
  wait_exit $pid 200
  pid=
  [ "$STATUS" -eq 0 ] || die "$1: exit status $STATUS after the password"
  grep -q 'DialogBox 2001 result 1' "$trace" || die "$1: the run did not end by the password"
}

# Without a limit: the movie plays; its peak address space is the edge.
saver 0
wait_trace "$trace" 'draws movie' || die "no movie without a limit"
sleep 1
peak=$(awk '/^VmPeak:/ {print $2}' "/proc/$pid/status")
password_ends_it "no limit"

# From a little above the peak to well below it, in 2 MB steps.
refused=0 played=0 unstarted=0
for limit in $(seq $((peak + 4096)) -2048 $((peak - 20480))); do
  saver "$limit"
  wait_trace "$trace" 'draws movie|out of memory' 200 || true
  if process_ended $pid; then
    wait_exit $pid
    pid=
    # Too little to start: it ends before it takes the screen, and says so.
    grep -q 'keyboard and mouse taken' "$trace" 2>/dev/null && die "$limit kB: ended ($STATUS) after taking the screen"
    [ "$STATUS" -ne 0 ] || die "$limit kB: ended with 0 without a password"
    [ "$STATUS" -ne 70 ] || grep -q 'qmsmov: stopped: out of memory' "$WORK/err" || die "$limit kB: status 70 unsaid"
    echo "$limit kB: too little to start (status $STATUS)"
    unstarted=$((unstarted + 1))
    continue
  fi
  wait_trace "$trace" 'keyboard and mouse taken' 100 || die "$limit kB: the saver runs but took no screen"
  # After the movie failed, the saver runs on: the next movie's turn comes
  # (the timer looks every 2.5 s).
  sleep 3
  process_ended $pid && die "$limit kB: the saver ended without the password"
  if grep -q 'out of memory' "$trace"; then
    grep -E -q 'movie: (OpenMovieFile .*out of memory|movie [0-9]+: out of memory)' "$trace" ||
      die "$limit kB: out of memory, but not said by the movie"
    echo "$limit kB: $(grep -E -o -m1 '(OpenMovieFile|movie [0-9]+:) .*out of memory.*' "$trace" | cut -c1-60)"
    refused=$((refused + 1))
  else
    grep -q 'draws movie' "$trace" || die "$limit kB: neither a movie nor a reason"
    echo "$limit kB: the movie played"
    played=$((played + 1))
  fi
  password_ends_it "$limit kB"
done
echo "peak ${peak} kB: played $played, out of memory $refused, too little to start $unstarted"
[ "$played" -gt 0 ] || die "no limit let the movie play"
[ "$refused" -gt 0 ] || die "no limit ran out of memory for the movie: the edge was not found"

# Headless, in finer steps over its own edge (a run takes a moment; the
# headless program needs less than the one on X, by an amount that moves
# with the build): the open that cannot allocate refuses the movie
# (OpenMovieFile says out of memory), the thread that cannot start ends it;
# the script runs to its end either way. Nothing ends the run once it has
# started.
printf 'wait 6000\nend\n' > "$WORK/script"
# headless LIMIT_KB: one run; its trace in $trace, whether it started in $started.
headless() {
  trace="$WORK/headless.$1"
  set +e
  QMS_HOST=headless QMS_SCRIPT="$WORK/script" QMS_TRACE=host,movie QMS_TRACE_FILE="$trace" \
    prlimit --as=$(($1 * 1024)) "$QMSMOV" /s 2>"$WORK/err"
  STATUS=$?
  set -e
  started=false
  if grep -q ' host: start: ' "$trace" 2>/dev/null; then
    started=true
    [ "$STATUS" -eq 124 ] || die "headless, $1 kB: ended ($STATUS) after it started"
  fi
}
# The lowest limit it starts at, to 256 kB, by halving.
low=0 high=$((peak + 6144))
headless $high
$started || die "headless, $high kB: did not start"
while [ $((high - low)) -gt 256 ]; do
  middle=$(((low + high) / 2))
  headless $middle
  if $started; then high=$middle; else low=$middle; fi
done
# From there up, until a limit lets the movie play to its end.
opens=0 threads=0 whole=
for limit in $(seq $high 256 $((high + 40960))); do
  headless $limit
  $started || continue
  if grep -q 'OpenMovieFile .* = -108 (out of memory' "$trace"; then
    opens=$((opens + 1))
  elif grep -q 'movie [0-9]*: out of memory, the movie ends here' "$trace"; then
    threads=$((threads + 1))
  elif grep -q 'draws movie' "$trace"; then
    whole=$limit
    break
  fi
done
echo "headless: starts at $high kB; the open refused $opens times, the movie ended $threads times; plays from ${whole:-none} kB"
[ -n "$whole" ] || die "headless: no limit up to $((high + 40960)) kB let the movie play"
# Where the edge falls between the open and the thread moves with the build
# (the open's own failure is also shown by the movie tests, under FFmpeg's
# allocation cap); one of them must be met.
[ $((opens + threads)) -gt 0 ] || die "headless: no limit found the edge (neither the open nor the thread ran out)"
echo ok
