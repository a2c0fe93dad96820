#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Movies of the kinds people have today, made with the ffmpeg command line:
# colour bars in the left half of the picture and, in the right half, a
# moving counter (or, for the HDR movies, a grey ramp). Each movie is one
# function below; a new kind of movie is a new function and a line in
# MOVIES.
#   tests/support/modern_movies.sh FOLDER [NAME...]
# Writes FOLDER/NAME.EXT for each movie (all of them without names) and
# FOLDER/corpus.txt, one line a movie:
#   NAME FILE KIND TWIN
# KIND is `sdr` or `hdr`; TWIN is the movie whose picture FFmpeg draws the way
# this one should look (`-` for the movie itself): an untagged movie's twin
# is the same pictures tagged with what a player guesses for them.
# The movies are made once: a second run with the same script finds them
# (FOLDER/stamp holds the script's checksum); runs at the same time wait for
# each other.
set -euo pipefail
shopt -s inherit_errexit
OUT=${1:?usage: $0 FOLDER [NAME...]}
shift
mkdir -p "$OUT"
OUT=$(realpath "$OUT")
SELF=$(realpath "$0")

# The name, the function that makes it, its kind and its twin.
MOVIES=(
  "h264-709-hd      h264_709_hd        sdr -"
  "h264-hd-untagged h264_hd_untagged   sdr h264-709-hd"
  "h264-601-sd      h264_601_sd        sdr -"
  "h264-sd-untagged h264_sd_untagged   sdr h264-601-sd"
  "h264-601-hd      h264_601_hd        sdr -"
  "h264-709-sd      h264_709_sd        sdr -"
  "h264-601-full    h264_601_full      sdr -"
  "h264-240m        h264_240m          sdr -"
  "h264-fcc         h264_fcc           sdr -"
  "h264-444-709     h264_444_709       sdr -"
  "mjpeg-untagged   mjpeg_untagged     sdr -"
  "h264-yuvj-sd     h264_yuvj_sd       sdr -"
  "vp9-709-full     vp9_709_full       sdr -"
  "vp9-2020-10bit   vp9_2020_10bit     sdr -"
  "hevc-709-10bit   hevc_709_10bit     sdr -"
  "hevc-2020-10bit  hevc_2020_10bit    sdr -"
  "hevc-10bit-untagged hevc_10bit_untagged sdr hevc-709-10bit"
  "av1-709          av1_709            sdr -"
  "av1-601-10bit    av1_601_10bit      sdr -"
  "hevc-pq          hevc_pq            hdr -"
  "hevc-hlg         hevc_hlg           hdr -"
  "vp9-pq-full      vp9_pq_full        hdr -"
)

# ---- the pictures ------------------------------------------------------------
# picture W H: a lavfi graph of W x H, bars on the left, the counter on the
# right, 10 frames a second for 2 s, BT.601 limited-range YUV as lavfi makes it.
picture() {
  local half=$(($1 / 2))
  printf 'smptebars=s=%dx%d:r=10:d=2[b];testsrc2=s=%dx%d:r=10:d=2,format=yuv420p[c];[b][c]hstack' \
    "$half" "$2" "$half" "$2"
}
# hdr_picture W H: bars on the left, a grey ramp from black to the code
# values' top on the right.
hdr_picture() {
  local half=$(($1 / 2))
  printf 'smptebars=s=%dx%d:r=10:d=2,format=yuv444p[b];' "$half" "$2"
  printf 'nullsrc=s=%dx%d:r=10:d=2,geq=lum=16+X*219/W:cb=128:cr=128,format=yuv444p[r];[b][r]hstack' \
    "$half" "$2"
}
# convert MATRIX RANGE FORMAT: the bars' numbers for that matrix and range,
# so that every movie looks the same when its tags are honoured.
convert() {
  printf 'scale=in_color_matrix=bt601:out_color_matrix=%s:in_range=tv:out_range=%s,format=%s' "$1" "$2" "$3"
}
# tags SPACE RANGE PRIMARIES TRANSFER: the encoder's options that make the
# movie say these; none for an untagged movie.
tags() {
  echo -colorspace "$1" -color_range "$2" -color_primaries "$3" -color_trc "$4"
}
untagged() { :; }
# encode FILE GRAPH ENCODER-OPTIONS...
encode() {
  local file=$1 graph=$2
  shift 2
  ffmpeg -v error -nostdin -y -f lavfi -i "$graph" -threads 1 "$@" "$OUT/$file"
}
x264() { echo -c:v libx264 -preset veryfast -crf 12 -g 10; }
x265() { echo -c:v libx265 -preset ultrafast -crf 12 -x265-params log-level=error:keyint=10; }
vp9() { echo -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -crf 10 -b:v 0 -g 10; }
av1() { echo -c:v libaom-av1 -usage realtime -cpu-used 8 -crf 12 -g 10; }

# ---- one function a movie: prints its file's name ----------------------------
h264_709_hd() {
  encode h264-709-hd.mp4 "$(picture 1280 720),$(convert bt709 tv yuv420p)" $(tags bt709 tv bt709 bt709) $(x264)
  echo h264-709-hd.mp4
}
h264_hd_untagged() {
  encode h264-hd-untagged.mp4 "$(picture 1280 720),$(convert bt709 tv yuv420p)" $(untagged) $(x264)
  echo h264-hd-untagged.mp4
}
h264_601_sd() {
  encode h264-601-sd.mp4 "$(picture 640 480),$(convert bt601 tv yuv420p)" $(tags smpte170m tv smpte170m smpte170m) $(x264)
  echo h264-601-sd.mp4
}
h264_sd_untagged() {
  encode h264-sd-untagged.mp4 "$(picture 640 480),$(convert bt601 tv yuv420p)" $(untagged) $(x264)
  echo h264-sd-untagged.mp4
}
h264_601_hd() {  # the tag decides, not the size
  encode h264-601-hd.mkv "$(picture 1280 720),$(convert bt601 tv yuv420p)" $(tags bt470bg tv bt470bg bt709) $(x264)
  echo h264-601-hd.mkv
}
h264_709_sd() {
  encode h264-709-sd.mkv "$(picture 640 480),$(convert bt709 tv yuv420p)" $(tags bt709 tv bt709 bt709) $(x264)
  echo h264-709-sd.mkv
}
h264_601_full() {  # full range said by the tags of a yuv420p movie
  encode h264-601-full.mp4 "$(picture 640 480),$(convert bt601 pc yuv420p)" $(tags smpte170m pc smpte170m smpte170m) $(x264)
  echo h264-601-full.mp4
}
h264_240m() {
  encode h264-240m.mkv "$(picture 1280 720),$(convert smpte240m tv yuv420p)" $(tags smpte240m tv smpte240m smpte240m) $(x264)
  echo h264-240m.mkv
}
h264_fcc() {
  encode h264-fcc.mkv "$(picture 640 480),$(convert fcc tv yuv420p)" $(tags fcc tv bt470m gamma22) $(x264)
  echo h264-fcc.mkv
}
h264_444_709() {  # full chroma: our own 4:4:4 conversion when scaled
  encode h264-444-709.mkv "$(picture 1280 720),$(convert bt709 tv yuv444p)" $(tags bt709 tv bt709 bt709) $(x264)
  echo h264-444-709.mkv
}
mjpeg_untagged() {  # JPEG pictures: full-range BT.601 without a word
  encode mjpeg-untagged.mov "$(picture 1280 720),$(convert bt601 pc yuvj422p)" $(untagged) \
    -c:v mjpeg -q:v 2
  echo mjpeg-untagged.mov
}
h264_yuvj_sd() {
  encode h264-yuvj-sd.mp4 "$(picture 640 480),$(convert bt601 pc yuvj420p)" $(untagged) $(x264)
  echo h264-yuvj-sd.mp4
}
vp9_709_full() {
  encode vp9-709-full.webm "$(picture 1280 720),$(convert bt709 pc yuv420p)" $(tags bt709 pc bt709 bt709) $(vp9)
  echo vp9-709-full.webm
}
vp9_2020_10bit() {
  encode vp9-2020-10bit.webm "$(picture 1280 720),$(convert bt2020 tv yuv420p10le)" $(tags bt2020nc tv bt2020 bt2020-10) \
    $(vp9) -profile:v 2
  echo vp9-2020-10bit.webm
}
hevc_709_10bit() {
  encode hevc-709-10bit.mp4 "$(picture 1280 720),$(convert bt709 tv yuv420p10le)" $(tags bt709 tv bt709 bt709) $(x265) -tag:v hvc1
  echo hevc-709-10bit.mp4
}
hevc_2020_10bit() {
  encode hevc-2020-10bit.mkv "$(picture 1280 720),$(convert bt2020 tv yuv420p10le)" $(tags bt2020nc tv bt2020 bt2020-10) $(x265)
  echo hevc-2020-10bit.mkv
}
hevc_10bit_untagged() {
  encode hevc-10bit-untagged.mp4 "$(picture 1280 720),$(convert bt709 tv yuv420p10le)" $(untagged) $(x265) -tag:v hvc1
  echo hevc-10bit-untagged.mp4
}
av1_709() {
  encode av1-709.mkv "$(picture 1280 720),$(convert bt709 tv yuv420p)" $(tags bt709 tv bt709 bt709) $(av1)
  echo av1-709.mkv
}
av1_601_10bit() {
  encode av1-601-10bit.mkv "$(picture 640 480),$(convert bt601 tv yuv420p10le)" $(tags smpte170m tv smpte170m smpte170m) $(av1)
  echo av1-601-10bit.mkv
}
# The HDR movies carry the bars' and the ramp's numbers as they are: as PQ or
# HLG signals the bars are bright highlights and the ramp runs from black to
# the brightest the transfer can say.
hevc_pq() {
  encode hevc-pq.mkv "$(hdr_picture 1280 720),$(convert bt2020 tv yuv420p10le)" $(tags bt2020nc tv bt2020 smpte2084) $(x265)
  echo hevc-pq.mkv
}
hevc_hlg() {
  encode hevc-hlg.mkv "$(hdr_picture 1280 720),$(convert bt2020 tv yuv420p10le)" $(tags bt2020nc tv bt2020 arib-std-b67) $(x265)
  echo hevc-hlg.mkv
}
vp9_pq_full() {
  encode vp9-pq-full.webm "$(hdr_picture 640 360),$(convert bt2020 pc yuv420p10le)" $(tags bt2020nc pc bt2020 smpte2084) \
    $(vp9) -profile:v 2
  echo vp9-pq-full.webm
}

# ---- the run -----------------------------------------------------------------
command -v ffmpeg >/dev/null || { echo "ffmpeg is missing (make setup)" >&2; exit 1; }
exec 9>"$OUT/lock"
flock 9
sum=$(sha1sum "$SELF" | cut -d' ' -f1)
[ "$(cat "$OUT/stamp" 2>/dev/null)" = "$sum" ] || { rm -f "$OUT"/corpus.txt "$OUT"/done-*; echo "$sum" > "$OUT/stamp"; }
wanted=("$@")
for entry in "${MOVIES[@]}"; do
  read -r name make kind twin <<<"$entry"
  if [ ${#wanted[@]} -gt 0 ]; then
    case " ${wanted[*]} " in *" $name "*) ;; *) continue ;; esac
  fi
  [ -f "$OUT/done-$name" ] && continue
  file=$("$make")
  echo "$name $file $kind $twin" > "$OUT/done-$name"
done
cat "$OUT"/done-* > "$OUT/corpus.txt"
