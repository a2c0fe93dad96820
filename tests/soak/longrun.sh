#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Hours of play of the demo disc in random order on the headless host's
# virtual clock, sampling resident memory and open descriptors as it runs:
# both must stay flat.
#   longrun.sh QMSMOV DEMODISC [MILLISECONDS]
set -u
QMSMOV=${1:?usage: $0 QMSMOV DEMODISC [MILLISECONDS]}
DISC=${2:?}
SPAN=${3:-7200000}
W=$(mktemp -d)
trap 'rm -rf "$W"' EXIT
mkdir -p "$W/win"
printf '[Drives]\r\nE=cdrom,%s\r\n' "$DISC" > "$W/win/drives.ini"
printf '[ScreenSaver.QuellMoor Movie]\r\n%s=1\r\n' "$(printf '表示順' | iconv -t CP932)" > "$W/win/control.ini"
printf 'wait %s\nkey A\n' "$SPAN" > "$W/script"
QMS_HOST=headless QMS_WINDIR=$W/win QMS_SCRIPT=$W/script QMS_TRACE=movie QMS_TRACE_FILE=$W/trace \
  "$QMSMOV" /s 2>"$W/err" &
pid=$!
while kill -0 $pid 2>/dev/null; do
  rss=$(awk '/VmRSS/{print $2}' /proc/$pid/status 2>/dev/null)
  fds=$(ls /proc/$pid/fd 2>/dev/null | wc -l)
  tick=$(tail -1 "$W/trace" 2>/dev/null | cut -d' ' -f1)
  [ -n "$rss" ] && echo "longrun: tick ${tick:-0} rss ${rss} kB fds $fds"
  sleep 0.3
done
wait $pid
status=$?
echo "longrun: exit $status, movies opened $(grep -c OpenMovieFile "$W/trace")"
[ $status -eq 0 ]
