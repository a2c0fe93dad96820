#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Headless movie runs give the recorded traces line for line: the pacing of
# the saver, every message dispatched at its tick and every movie call, over
# the demo disc in each placement and over movies whose frames come in
# display order, reordered (B-frames) and cut short. The decoding work
# behind the controller may change; what the saver sees may not.
# With GOLDEN_WRITE=DIR the traces are written there instead of compared.
source "$(dirname "$0")/lib.sh"
MKDISC="${QMS_BINARY_DIR:-$(dirname "$QMSMOV")}/mkdemodisc"
[ -x "$MKDISC" ] || { echo "FAIL: $MKDISC is missing" >&2; exit 1; }
GOLDEN="$(dirname "$0")/golden/movie_traces"

"$MKDISC" "$WORK/demo" >/dev/null
"$MKDISC" --test-fixtures "$WORK/fixtures" >/dev/null
have_h264=0
if command -v ffmpeg >/dev/null && ffmpeg -hide_banner -encoders 2>/dev/null | grep -c libx264 >/dev/null; then
  # 4 s at 25 frames a second with B-frames; one encoder thread, so the same bytes every time.
  ffmpeg -v error -nostdin -y -f lavfi -i "testsrc=size=320x180:rate=25:duration=4" \
    -c:v libx264 -threads 1 -bf 3 -g 50 -pix_fmt yuv420p -movie_timescale 600 \
    -video_track_timescale 600 -f mov "$WORK/fixtures/H264.MOV"
  have_h264=1
fi

disc() {  # NAME LOC SCREEN MOVIE-FILES...: a disc of those movies and a Windows folder
  local name=$1 loc=$2
  shift 2
  local d="$WORK/$name"
  mkdir -p "$d/disc/MOVIE" "$d/win"
  local n=0
  for m in "$@"; do
    n=$((n + 1))
    cp "$m" "$d/disc/MOVIE/$(printf %03d $n).MOV"
  done
  printf '[Define]\r\nNumMovie=%d\r\n' "$n" > "$d/disc/QMMV.SD"
  printf '[Drives]\r\nE=cdrom,%s\r\n' "$d/disc" > "$d/win/drives.ini"
  printf '[ScreenSaver.QuellMoor Movie]\r\n%s=%s\r\n' "$(printf '表示位置' | iconv -f UTF-8 -t CP932)" "$loc" \
    > "$d/win/control.ini"
}

check() {  # NAME SCREEN WAIT-MS: plays for WAIT-MS with a snapshot every 1.7 s
  local name=$1 screen=$2 ms=$3 script="" t=0 n=0
  while [ $((t + 1700)) -lt "$ms" ]; do
    t=$((t + 1700)) n=$((n + 1))
    script+="wait 1700"$'\n'"snap $WORK/$name-$n.png"$'\n'
  done
  QMS_WINDIR="$WORK/$name/win" QMS_SCREEN=$screen QMS_LOCALTIME=2001-02-03T04:05:06 \
    run "$name" "${script}wait $((ms - t))
move 10 10
wait 5
key A" /s
  expect_status 0 "$name run" "$name"
  sed "s|$WORK|WORK|g" "$WORK/$name.trace" > "$WORK/$name.norm"
  (cd "$WORK" && sha256sum "$name"-*.png) > "$WORK/$name.pixels"
  if [ -n "${GOLDEN_WRITE:-}" ]; then
    mkdir -p "$GOLDEN_WRITE"
    cp "$WORK/$name.norm" "$GOLDEN_WRITE/$name.trace"
    cp "$WORK/$name.pixels" "$GOLDEN_WRITE/$name.pixels"
  elif [ ! -f "$GOLDEN/$name.trace" ]; then
    fail "$name: no recorded trace $GOLDEN/$name.trace"
  elif ! cmp -s "$GOLDEN/$name.trace" "$WORK/$name.norm"; then
    fail "$name: the trace differs from the recorded one: $(diff "$GOLDEN/$name.trace" "$WORK/$name.norm" | head -5)"
  fi
  # Pictures are compared where they were recorded (the scaler's own
  # rounding may change them on purpose; the trace may not change).
  if [ -z "${GOLDEN_WRITE:-}" ] && [ -f "$GOLDEN/$name.pixels" ] && ! cmp -s "$GOLDEN/$name.pixels" "$WORK/$name.pixels"; then
    fail "$name: the snapshots differ from the recorded ones"
  fi
}

demo=("$WORK"/demo/MOVIE/*.MOV)
for loc in 0 1 2; do
  disc "demo-loc$loc" $loc "${demo[@]}"
  check "demo-loc$loc" 640x480 40000
done
disc demo-wide 2 "${demo[@]}"
check demo-wide 1920x1080 20000
disc fixtures 2 "$WORK/fixtures/TEN.MOV" "$WORK/fixtures/BIG.MOV" "$WORK/fixtures/TRUNC.MOV" \
  "$WORK/fixtures/TEN.MOV"
check fixtures 800x600 30000
if [ "$have_h264" = 1 ]; then
  disc h264 2 "$WORK/fixtures/H264.MOV" "$WORK/fixtures/H264.MOV"
  check h264 1280x720 12000
fi
finish
