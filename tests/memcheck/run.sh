#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The release program under valgrind's memcheck, headless, over movies whose
# decoders give YUV pictures of widths the scaler's blocks do not divide,
# and over a turned and an anamorphic movie: every placement, with and
# without the password prompt over the movie.
# The scaler's own code is not built with the sanitizers, so only a checker
# of the finished binary sees it write where it must not.
# Usage: tests/memcheck/run.sh path/to/qmsmov   (a release build)
set -euo pipefail
QMSMOV=$(realpath "${1:?usage: $0 path/to/qmsmov}")
command -v valgrind >/dev/null || { echo "FAIL: valgrind is missing (make setup)" >&2; exit 1; }
if ldd "$QMSMOV" 2>/dev/null | grep -q libasan; then
  echo "FAIL: $QMSMOV is a sanitizer build, which valgrind cannot run; give the release build (make all)" >&2
  exit 1
fi
command -v ffmpeg >/dev/null || { echo "FAIL: ffmpeg is missing (make setup)" >&2; exit 1; }
WORK=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$WORK"' EXIT

# The movies: each 1.5 s at 15 frames a second, QuickTime files with the
# time scale of 1990s discs; after the size, the QuickTime tag (- for the
# codec's own) and further options of the encoder.
disc="$WORK/disc"
mkdir -p "$disc/MOVIE"
movies=(
  "libx264 yuv420p 568x320"
  "libx264 yuv420p 570x476"
  "libx264 yuv444p 563x321"
  "mjpeg yuvj422p 570x476"
  "mjpeg yuvj444p 161x121"
  "mjpeg yuvj444p 641x357 jpeg"    # Photo JPEG, wider than the screen
  "svq1 yuv410p 636x356"           # Sorenson Video
  "libx264 yuv420p 1280x720"       # twice the stage's width: averaged down by our own code
  "mjpeg yuvj444p 1280x1000"
  "libx265 yuv420p10le 1280x720 - -x265-params log-level=error"   # 10-bit, scaled as YUV
  "libx265 yuv420p10le 640x360 - -x265-params log-level=error -colorspace bt2020nc -color_primaries bt2020 -color_trc smpte2084"  # HDR: tone-mapped
)
n=0
for m in "${movies[@]}"; do
  read -r codec format size tag extra <<<"$m"
  [ "$tag" = - ] && tag=
  n=$((n + 1))
  # shellcheck disable=SC2086  # the extra options are words
  ffmpeg -v error -nostdin -y -f lavfi -i "testsrc=size=$size:rate=15:duration=1.5" \
    -c:v "$codec" -pix_fmt "$format" ${tag:+-tag:v $tag} $extra -movie_timescale 600 -video_track_timescale 600 \
    -f mov "$disc/MOVIE/$(printf %03d $n).MOV"
done
# And two of today's shapes: a phone's 1280x720 turned upright by its
# display matrix (the turning pass over the box), and a DVD's 720x480 at
# 32:27 (scaled into a box wider than its frame).
shaped=(phone.mp4 sar32_27.mp4)
shown=("1280x720 h264, shown 720x1280 turned 90" "720x480 h264, shown 853x480")
bash "$(dirname "$0")/../support/shaped_movies.sh" "$WORK/shaped" "${shaped[@]}"
for m in "${shaped[@]}"; do
  n=$((n + 1))
  cp "$WORK/shaped/$m" "$disc/MOVIE/$(printf %03d $n).MOV"
done
printf '[Define]\r\nNumMovie=%d\r\n' "$n" > "$disc/QMMV.SD"

cp932() { printf '%s' "$1" | iconv -f UTF-8 -t CP932; }
# Each movie takes 2.5 s of the saver's clock (its first look comes then).
playAll=$((n * 2500 + 500))

# case NAME PLACEMENT PROTECTED: writes the case's Windows folder and script.
make_case() {
  local dir="$WORK/$1"
  mkdir -p "$dir/windows"
  printf '[Drives]\r\nE=cdrom,%s\r\n' "$disc" > "$dir/windows/drives.ini"
  {
    printf '[Screen Saver]\r\n%s=kH+&F\r\n' "$(cp932 パスワード)"
    printf '[ScreenSaver.QuellMoor Movie]\r\n%s=0\r\n%s=%s\r\nPWProtected=%s\r\n' \
      "$(cp932 表示順)" "$(cp932 表示位置)" "$2" "$3"
  } > "$dir/windows/control.ini"
  if [ "$3" = 1 ]; then
    # A key at once opens the prompt; every movie then plays under it.
    printf 'wait 300\nkey A\nwait %d\ntype Hello\nkey RETURN\n' "$playAll" > "$dir/script"
  else
    printf 'wait %d\nkey A\n' "$playAll" > "$dir/script"
  fi
}

cases=()
for placement in 0 1 2 3; do
  for protected in 0 1; do
    name="place$placement-protect$protected"
    make_case "$name" "$placement" "$protected"
    cases+=("$name")
  done
done
# The same movies as a videos drive, with a photo among them that is left
# out: the folder's files are checked on several threads at the start.
ffmpeg -v error -nostdin -y -f lavfi -i testsrc=size=320x240 -frames:v 1 "$disc/MOVIE/photo.jpg"
make_case videos 0 0
printf '[Drives]\r\nE=videos,%s\r\n' "$disc/MOVIE" > "$WORK/videos/windows/drives.ini"
cases+=(videos)

run_case() {
  local dir="$WORK/$1"
  set +e
  QMS_HOST=headless QMS_WINDIR="$dir/windows" QMS_SCRIPT="$dir/script" QMS_SCREEN=640x480 \
    QMS_TRACE=movie,dialog QMS_TRACE_FILE="$dir/trace" \
    timeout 600 valgrind --tool=memcheck --error-exitcode=99 --track-origins=no \
    --log-file="$dir/valgrind.log" "$QMSMOV" /s >"$dir/out" 2>&1
  echo $? > "$dir/status"
  set -e
}
export -f run_case
export WORK QMSMOV
printf '%s\n' "${cases[@]}" | xargs -P "$(nproc 2>/dev/null || echo 2)" -I{} bash -c 'run_case {}'

failed=0
for name in "${cases[@]}"; do
  dir="$WORK/$name"
  status=$(cat "$dir/status")
  why=""
  [ "$status" -eq 0 ] || why="exit status $status"
  if grep -q -E 'Invalid (read|write)|Invalid free|Mismatched free' "$dir/valgrind.log"; then
    why="$why; invalid memory access"
  fi
  if [ "$name" = "${cases[0]}" ]; then
    for m in "${movies[@]}"; do
      read -r codec format size tag <<<"$m"
      grep -q -E "NewMovieFromFile .*: $size " "$dir/trace" || why="$why; no $size movie"
    done
    for s in "${shown[@]}"; do
      grep -q -F "$s" "$dir/trace" || why="$why; no movie $s"
    done
  fi
  played=$(grep -c 'NewMovieFromFile file .* = movie' "$dir/trace" || true)
  [ "$played" -ge "$n" ] || why="$why; $played of $n movies played"
  drawn=$(grep -c 'draws movie' "$dir/trace" || true)
  [ "$drawn" -ge "$n" ] || why="$why; $drawn of $n movies drawn"
  if [ "${name#*protect}" = 1 ] && ! grep -q 'DialogBox 2001 result 1' "$dir/trace"; then
    why="$why; the password prompt did not end the saver"
  fi
  if [ -n "$why" ]; then
    echo "FAIL: $name: ${why#; }" >&2
    sed -n '1,60p' "$dir/valgrind.log" >&2
    failed=1
  else
    echo "ok: $name"
  fi
done
exit $failed
