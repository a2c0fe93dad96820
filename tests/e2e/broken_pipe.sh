#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A trace piped to a reader that goes away (`| head -1`) does not end the
# run: the saver goes on without its trace, says so in one line on standard
# error, and ends with its own status. The same when standard error itself
# is that pipe.
source "$(dirname "$0")/lib.sh"
rm -rf "$QMS_WINDIR"
# A minute of the no-disc notice traced on every channel: far more than a pipe holds.
printf 'wait 60000\nkey A\n' > "$WORK/long.script"

set +e
QMS_SCRIPT="$WORK/long.script" QMS_TRACE=all QMS_TRACE_FILE=/dev/stdout timeout 60 "$QMSMOV" /s \
  2>"$WORK/file.err" | head -1 > "$WORK/file.first"
status=${PIPESTATUS[0]}
set -e
[ "$status" -eq 0 ] || fail "trace file on a closed pipe: exit status $status, expected 0"
grep -q ' host: start' "$WORK/file.first" || fail "the reader did not get the first line: $(cat "$WORK/file.first")"
# (A sanitizer build adds its own report after the program's lines.)
[ "$(grep -c '^qmsmov: ' "$WORK/file.err")" -eq 1 ] || fail "not one line on standard error: $(cat "$WORK/file.err")"
grep -q '^qmsmov: the trace cannot be written' "$WORK/file.err" ||
  fail "no word of the lost trace: $(cat "$WORK/file.err")"

set +e
QMS_SCRIPT="$WORK/long.script" QMS_TRACE=all timeout 60 "$QMSMOV" /s 2>&1 >/dev/null | head -1 > "$WORK/err.first"
status=${PIPESTATUS[0]}
set -e
[ "$status" -eq 0 ] || fail "trace on standard error, a closed pipe: exit status $status, expected 0"
grep -q ' host: start' "$WORK/err.first" || fail "the reader did not get the first line: $(cat "$WORK/err.first")"

finish
