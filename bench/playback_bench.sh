#!/usr/bin/env bash
# Playback under contention: a 30 s 1280x720 H.264 movie at 25 frames a
# second, played while three busy loops share the one CPU the player is
# pinned to. The movie engine (playback_bench) and ffplay (frame dropping
# on, the same box) take turns, PAIRS times each. Reported: frames shown and
# missed of the movie's frames, and the engine's longest hold of one frame
# in frame periods (ffplay reports only its dropped frames).
#   bench/playback_bench.sh BUILD [PAIRS]
set -euo pipefail
BUILD=${1:?usage: $0 BUILD [PAIRS]}
PAIRS=${2:-3}
CPU=${CPU:-0}
WORK=$(mktemp -d)
busy=()
cleanup() {
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
movie="$WORK/h264-720.mov"
ffmpeg -v error -nostdin -y -f lavfi -i "testsrc2=size=1280x720:rate=25:duration=30" -c:v libx264 \
  -pix_fmt yuv420p -movie_timescale 600 -video_track_timescale 600 -f mov "$movie"
total=$(ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets -of csv=p=0 "$movie")
echo "movie: 1280x720 H.264, $total frames at 25 a second; three busy loops on CPU $CPU"

for _ in 1 2 3; do taskset -c "$CPU" sh -c 'while :; do :; done' & busy+=($!); done

have_ffplay=0
if command -v ffplay >/dev/null && command -v Xvfb >/dev/null; then
  for n in $(seq 150 199); do [ -e /tmp/.X11-unix/X$n ] || { display=":$n"; break; }; done
  Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 & xvfb=$!
  sleep 1
  have_ffplay=1
fi

for i in $(seq 1 "$PAIRS"); do
  read -r _ shown _ hold _ decoded _ skipped _ dropped _ ended < <(taskset -c "$CPU" "$BUILD/bench/playback_bench" "$movie")
  printf 'engine %d: shown %d, missed %d of %d, longest hold %d ms = %.1f frame periods (decoded %d, skipped %d, dropped %d)\n' \
    "$i" "$shown" $((total - shown)) "$total" "$hold" "$(awk -v h="$hold" 'BEGIN { print h / 40 }')" "$decoded" "$skipped" "$dropped"
  if [ "$have_ffplay" = 1 ]; then
    DISPLAY=$display SDL_AUDIODRIVER=dummy taskset -c "$CPU" ffplay -hide_banner -autoexit -an -framedrop \
      -x 640 -y 480 "$movie" 2> "$WORK/ffplay.err" >/dev/null || true
    fd=$(tr '\r' '\n' < "$WORK/ffplay.err" | grep -o 'fd= *[0-9]*' | tail -1 | grep -o '[0-9]*$')
    printf 'ffplay %d: dropped %s of %d\n' "$i" "${fd:-?}" "$total"
  else
    echo "ffplay $i: not installed (mpv neither)"
  fi
done
