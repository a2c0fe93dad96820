#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Damaged movies (random byte flips, truncations, zeroed runs of the demo
# disc's movies), each alone on a disc, through a sanitizer build: every run
# must end on a key with status 0 and no sanitizer report.
#   damaged.sh QMSMOV DEMODISC [COUNT] [JOBS]
set -u
QMSMOV=${1:?usage: $0 QMSMOV DEMODISC [COUNT] [JOBS]}
DISC=${2:?}
N=${3:-7000}
JOBS=${4:-8}
SUPP="$(cd "$(dirname "$0")/.." && pwd)/lsan.supp"
W=$(mktemp -d)
trap 'rm -rf "$W"' EXIT
export QMSMOV DISC W SUPP
one() {
  local i=$1 d=$W/d$1 st
  mkdir -p "$d/disc/MOVIE" "$d/win"
  python3 - "$DISC" "$d/disc/MOVIE/001.MOV" "$i" <<'PY'
import sys, random, os
src, dst, seed = sys.argv[1], sys.argv[2], int(sys.argv[3])
r = random.Random(seed)
names = sorted(os.listdir(src + '/MOVIE'))
b = bytearray(open(src + '/MOVIE/' + names[seed % len(names)], 'rb').read())
kind = seed % 3
if kind == 0:
    for _ in range(r.randint(1, 40)): b[r.randrange(len(b))] = r.randrange(256)
elif kind == 1:
    b = b[:r.randrange(len(b))]
else:
    p = r.randrange(len(b)); b[p:p + r.randint(1, 4096)] = bytes(min(4096, len(b) - p))
open(dst, 'wb').write(bytes(b))
PY
  printf '[Define]\r\nNumMovie=1\r\n' > "$d/disc/QMMV.SD"
  printf '[Drives]\r\nE=cdrom,%s\r\n' "$d/disc" > "$d/win/drives.ini"
  printf 'wait 4000\nkey RETURN\nwait 100\nkey A\n' > "$d/script"
  QMS_HOST=headless QMS_WINDIR=$d/win QMS_SCRIPT=$d/script \
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS=suppressions=$SUPP \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 timeout 60 "$QMSMOV" /s >/dev/null 2>"$d/err"
  st=$?
  if [ $st -ne 0 ] || grep -q -E 'Sanitizer|runtime error' "$d/err"; then
    echo "FAIL seed $i: status $st"; head -5 "$d/err"
  fi
  rm -rf "$d"
}
export -f one
seq 1 "$N" | xargs -P "$JOBS" -I{} bash -c 'one {}' > "$W/results"
fails=$(grep -c '^FAIL' "$W/results")
echo "damaged: $N movies, $fails failures"
head -20 "$W/results"
[ "$fails" -eq 0 ]
