#!/usr/bin/env bash
# A signal that comes while the script runs steps that make no input (here
# a long run of snapshots) ends the run at the next step with 128 + N, as
# it does between input steps; the script does not run on to its end.
source "$(dirname "$0")/lib.sh"

script="$WORK/snaps.script"
for _ in $(seq 1000); do echo "snap $WORK/shot.png"; done > "$script"
set +e
QMS_SCRIPT="$script" QMS_TRACE=host QMS_TRACE_FILE="$WORK/snaps.trace" "$QMSMOV" /s 2>"$WORK/snaps.err" &
pid=$!
for _ in $(seq 1 400); do
  grep -q 'host: snap' "$WORK/snaps.trace" 2>/dev/null && break
  sleep 0.05
done
kill -TERM $pid
wait $pid
STATUS=$?
set -e
expect_status 143 "SIGTERM among snapshots" snaps
expect_trace snaps 'host: shutdown on signal 15' "the signal is taken"
snaps=$(grep -c 'host: snap' "$WORK/snaps.trace" || true)
[ "$snaps" -lt 1000 ] || fail "all $snaps snapshots ran after the signal"

finish
