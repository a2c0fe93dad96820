# SPDX-License-Identifier: GPL-3.0-or-later
# Shared helpers of the real-window scripts (sourced, not run: the runner
# takes only *.sh files as tests).

# wait_until TRIES COMMAND...: runs the command every 50 ms until it
# succeeds (status 0) or TRIES runs have failed (status 1).
wait_until() {
  local tries=$1
  shift
  for _ in $(seq 1 "$tries"); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}

# process_ended PID: the process is gone.
process_ended() { ! kill -0 "$1" 2>/dev/null; }

# wait_trace FILE PATTERN [TRIES]: waits until the trace has a line matching.
wait_trace() {
  wait_until "${3:-200}" grep -q -E -- "$2" "$1" 2>/dev/null
}

# wait_exit PID [TRIES]: waits for the process to end; its status in $STATUS
# (124 when it still ran, and then it is killed).
wait_exit() {
  local pid=$1
  if ! wait_until "${2:-100}" process_ended "$pid"; then
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    STATUS=124
    return
  fi
  set +e
  wait "$pid"
  STATUS=$?
  set -e
}

# stored_password INI: the stored password's value, byte for byte, as hex
# ("none" when there is no such line).
stored_password() {
  python3 - "$1" <<'PY'
import sys
key = 'パスワード='.encode('cp932')
for line in open(sys.argv[1], 'rb').read().split(b'\r\n'):
    if line.startswith(key):
        print(line[len(key):].hex())
        break
else:
    print('none')
PY
}

# own_server WxH [XVFB-ARGS...]: starts an X server of that screen size for
# this script alone (on a display it picks itself; kept, not reset, between
# clients, so that resources set stay) and points DISPLAY at it; its process
# in $OWN_SERVER, for the script's exit trap to end.
own_server() {
  local file size=$1
  shift
  file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset "$@" 3>"$file" >/dev/null 2>&1 &
  OWN_SERVER=$!
  wait_until 200 test -s "$file" || { echo "FAIL: Xvfb ${size} did not start"; rm -f "$file"; return 1; }
  export DISPLAY=":$(tr -dc '0-9' <"$file")"
  rm -f "$file"
}

# script_start QMSMOV [CHANNELS [FIXTURE]]: the opening of a real-window
# script. QMSMOV is the program, WORK a scratch folder removed at the end,
# QMS_WINDIR the Windows folder in it; CHANNELS (comma-separated) are traced
# into $WORK/trace; FIXTURE, a test fixture, is the one movie of disc E:.
script_start() {
  QMSMOV=$1
  WORK=$(mktemp -d)
  trap 'rm -rf "$WORK"' EXIT
  export QMS_WINDIR="$WORK/windows"
  if [ -n "${2:-}" ]; then
    export QMS_TRACE=$2 QMS_TRACE_FILE="$WORK/trace"
  fi
  if [ -n "${3:-}" ]; then
    source "$(dirname "${BASH_SOURCE[0]}")/../support/disc.bash"
    test_disc "$WORK" "$QMS_WINDIR" 1 "$3"
  fi
}
