#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Peak memory (maximum resident set, /usr/bin/time -v) of the saver playing
# a 10 s 1280x720 H.264 movie double size on a 1920x1080 screen: on the
# real host under Xvfb, and headless. Beside it, from /proc/PID/smaps_rollup
# 6 s in (on Xvfb): the private part (Private_Clean + Private_Dirty, what this
# process alone costs), Pss, and the pages of shared libraries and of the
# shared window surface that the resident set counts whole.
# The real-window part runs under an X server of its own (bench/xvfb.py,
# which honours QMS_BENCH_DISPLAYS): the script calls itself there with
# --on-x.
#   bench/playback_memory.sh QMSMOV
set -euo pipefail
on_x=
[ "${1:-}" = --on-x ] && { on_x=1; shift; }
QMSMOV=$(realpath "${1:?usage: $0 QMSMOV}")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/disc/MOVIE" "$WORK/win"
ffmpeg -v error -nostdin -y -f lavfi -i "testsrc2=size=1280x720:rate=25:duration=10" -c:v libx264 \
  -pix_fmt yuv420p -movie_timescale 600 -video_track_timescale 600 -f mov "$WORK/disc/MOVIE/001.MOV"
printf '[Define]\r\nNumMovie=1\r\n' > "$WORK/disc/QMMV.SD"
printf '[Drives]\r\nE=cdrom,%s\r\n' "$WORK/disc" > "$WORK/win/drives.ini"
printf '[ScreenSaver.QuellMoor Movie]\r\n%s=2\r\n' "$(printf '表示位置' | iconv -f UTF-8 -t CP932)" > "$WORK/win/control.ini"
peak() { grep 'Maximum resident' "$1" | grep -o '[0-9]*$'; }
# smaps_rollup of the saver that $1 (timeout, then /usr/bin/time) runs,
# 6 s after the start.
rollup() {
  sleep 6
  local pid="" c
  for c in $(pgrep -P "$1" || true); do pid=$(pgrep -n -P "$c" -x qmsmov || true); [ -n "$pid" ] && break; done
  [ -n "$pid" ] && [ -r "/proc/$pid/smaps_rollup" ] || { echo "  (no smaps_rollup)"; return; }
  awk '/^(Rss|Pss|Private_Clean|Private_Dirty|Shared_Clean|Shared_Dirty|Anonymous):/{v[$1]=$2}
       END{printf "  at 6 s: rss %.1f MB, private %.1f MB (anonymous %.1f), pss %.1f MB, shared %.1f MB (libraries and the window surface)\n",
           v["Rss:"]/1024, (v["Private_Clean:"]+v["Private_Dirty:"])/1024, v["Anonymous:"]/1024, v["Pss:"]/1024,
           (v["Shared_Clean:"]+v["Shared_Dirty:"])/1024}' "/proc/$pid/smaps_rollup"
}

if [ -z "$on_x" ]; then
printf 'wait 9000\nkey A\n' > "$WORK/play.script"
QMS_HOST=headless QMS_SCREEN=1920x1080 QMS_WINDIR="$WORK/win" QMS_SCRIPT="$WORK/play.script" \
  /usr/bin/time -v "$QMSMOV" /s 2> "$WORK/headless.time" >/dev/null || true
echo "headless 1920x1080: peak $(( $(peak "$WORK/headless.time") / 1024 )) MB (its clock runs ahead: no 6 s figure)"
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  python3 "$(dirname "$0")/xvfb.py" 1920x1080x24 "$0" --on-x "$QMSMOV"
else
  echo "Xvfb or xdotool missing: no real-window figure"
fi
else
  ( sleep 9; xdotool key a ) & presser=$!
  QMS_WINDIR="$WORK/win" timeout 30 /usr/bin/time -v "$QMSMOV" /s 2> "$WORK/x11.time" >/dev/null & run=$!
  rollup $run > "$WORK/x11.rollup"
  wait "$run" || true
  wait "$presser"
  echo "Xvfb 1920x1080: peak $(( $(peak "$WORK/x11.time") / 1024 )) MB"
  cat "$WORK/x11.rollup"
fi
