# Shared helpers of the real-window scripts (sourced, not run: the runner
# takes only *.sh files as tests).

# wait_trace FILE PATTERN [TRIES]: waits until the trace has a line matching.
wait_trace() {
  local file=$1 pattern=$2 tries=${3:-200}
  for _ in $(seq 1 "$tries"); do
    grep -q -E -- "$pattern" "$file" 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}

# wait_exit PID [TRIES]: waits for the process to end; its status in $STATUS
# (124 when it still ran, and then it is ended).
wait_exit() {
  local pid=$1 tries=${2:-100}
  for _ in $(seq 1 "$tries"); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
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
