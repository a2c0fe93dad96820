#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Configure-dialog saves through the real program, each killed with SIGKILL
# at a random moment: control.ini must always be one whole version.
#   killwrite.sh QMSMOV [RUNS]
set -u
QMSMOV=${1:?usage: $0 QMSMOV [RUNS]}
RUNS=${2:-200}
W=$(mktemp -d)
trap 'rm -rf "$W"' EXIT
export QMS_HOST=headless QMS_WINDIR=$W/win
mkdir -p "$W/win"
python3 -c "
import sys; sys.stdout.buffer.write(b'; keep me\r\n[Other]\r\nbig=' + b'x'*200000 + b'\r\n[ScreenSaver.QuellMoor Movie]\r\nMovieNo=3\r\n')" > "$W/orig"
printf 'key RETURN\n' > "$W/script"
bad=0 changed=0
for _ in $(seq 1 "$RUNS"); do
  cp "$W/orig" "$W/win/control.ini"
  QMS_SCRIPT=$W/script "$QMSMOV" /c >/dev/null 2>&1 &
  pid=$!
  sleep "0.$((RANDOM % 2))$((RANDOM % 10))$((RANDOM % 10))"
  kill -9 $pid 2>/dev/null
  wait $pid 2>/dev/null
  r=$(python3 - "$W/win/control.ini" "$W/orig" <<'PY'
import sys
f = open(sys.argv[1], 'rb').read(); o = open(sys.argv[2], 'rb').read()
head = o[:o.index(b'MovieNo')]
ok = f.startswith(head) and f.endswith(b'\r\n') and all(
    b'=' in l and b'\r' not in l for l in f[len(head):-2].split(b'\r\n'))
print(('ok' if ok else 'bad') + (' same' if f == o else ' new'))
PY
)
  case $r in bad*) bad=$((bad + 1)) ;; esac
  case $r in *new) changed=$((changed + 1)) ;; esac
done
echo "killwrite: $RUNS runs, $changed saved before the kill, $bad corrupted"
[ $bad -eq 0 ]
