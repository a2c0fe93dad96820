# SPDX-License-Identifier: GPL-3.0-or-later
# Shared helpers of the end-to-end scripts (sourced, not run).
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  echo "lib.sh holds the end-to-end scripts' helpers: source it from a script, do not run it" >&2
  exit 2
fi
set -euo pipefail
QMSMOV=${1:?usage: $0 path/to/qmsmov}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export QMS_HOST=headless
# The program's texts follow the locale: these runs see the C locale, and so
# the original's Japanese texts, whatever the developer's locale is; a run
# that wants English says so itself.
unset LANGUAGE LC_ALL LC_MESSAGES QMS_LANG
export LANG=C.UTF-8
export QMS_WINDIR="$WORK/windows"
# No system-wide settings of the machine's own stand in for a missing control.ini.
export XDG_CONFIG_DIRS="$WORK/no-system-settings"
FAILED=0

fail() {
  echo "FAIL: $*" >&2
  FAILED=1
}

# run NAME SCRIPT-TEXT [ARGS...]: runs qmsmov with the script, leaving the
# exit status in $STATUS, the trace in $WORK/NAME.trace, stderr in $WORK/NAME.err.
run() {
  local name=$1 script=$2
  shift 2
  printf '%s\n' "$script" > "$WORK/$name.script"
  set +e
  QMS_SCRIPT="$WORK/$name.script" QMS_TRACE_FILE="$WORK/$name.trace" QMS_TRACE=${QMS_TRACE:-all} \
    timeout 60 "$QMSMOV" "$@" 2>"$WORK/$name.err"
  STATUS=$?
  set -e
}

expect_status() {
  [ "$STATUS" -eq "$1" ] || fail "$2: exit status $STATUS, expected $1 ($(head -c 300 "$WORK/$3.err" 2>/dev/null))"
}

expect_trace() {  # NAME PATTERN WHAT
  grep -q -E -- "$2" "$WORK/$1.trace" || fail "$3: no trace line matching /$2/"
}

expect_no_trace() {
  if grep -q -E -- "$2" "$WORK/$1.trace"; then fail "$3: unexpected trace line /$2/"; fi
}

finish() {
  if [ "$FAILED" -ne 0 ]; then exit 1; fi
  echo "ok"
}
