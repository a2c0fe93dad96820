#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The tick count past 2^32 ms: QMS_TICKS starts the headless clock just
# before the wrap; the no-disc notice keeps moving and a movie plays on
# across it, paced as before. Bad QMS_TICKS values stop the run.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/../support/disc.bash"

white_span() {  # PNG: the leftmost and rightmost white columns of the notice's band, or "none"
  python3 - <<PY
import sys; sys.path.insert(0, "$(dirname "$0")")
from png import Snapshot
shot = Snapshot("$1")
xs = [x for y in range(16) for x in range(shot.width) if shot.pixel(x, y) == b"\xff\xff\xff"]
print(f"{min(xs)} {max(xs)}" if xs else "none")
PY
}

# The clock starts at a given tick, in decimal or hex.
QMS_TICKS=0xFFFFFFF0 run hexstart "end" /s
expect_status 124 "hex start" hexstart
[ "$(head -1 "$WORK/hexstart.trace" | cut -d' ' -f1)" = 4294967280 ] || fail "QMS_TICKS=0xFFFFFFF0: first line $(head -1 "$WORK/hexstart.trace")"

# No disc, the wrap 7296 ms after the start: the notice steps on across it.
rm -rf "$QMS_WINDIR"
QMS_TICKS=4294960000 run notice "wait 9000
snap $WORK/notice1.png
wait 1000
snap $WORK/notice2.png
key A" /s
expect_status 0 "notice across the wrap" notice
expect_trace notice '^4294967200 timer: SetTimer 0x[0-9A-F]{4} id 200 100 ms' "a step just before the wrap"
expect_trace notice '^4 timer: SetTimer 0x[0-9A-F]{4} id 200 100 ms' "the step across the wrap"
expect_trace notice '^2704 timer: SetTimer 0x[0-9A-F]{4} id 200 100 ms' "steps 2.7 s after the wrap"
span1=$(white_span "$WORK/notice1.png")
span2=$(white_span "$WORK/notice2.png")
[ "$span1" != none ] && [ "$span1" != "$span2" ] || fail "the notice stands still after the wrap ($span1, then $span2)"

# A 10-second movie started 5296 ms before the wrap: looks at 2.5, 5 and
# 7.5 s (the last after the wrap), frames drawn after the wrap, the next
# movie at 11 s.
rm -rf "$QMS_WINDIR"
test_disc "$WORK" "$QMS_WINDIR" 2 TEN.MOV BIG.MOV
QMS_TICKS=4294962000 run movie "wait 6500
snap $WORK/movie1.png
wait 2000
snap $WORK/movie2.png
wait 2600
key A" /s
expect_status 0 "movie across the wrap" movie
expect_trace movie '^4294964500 timer: SetTimer 0x[0-9A-F]{4} id 200 2500 ms' "the look at 2.5 s"
expect_trace movie '^4294967000 timer: SetTimer 0x[0-9A-F]{4} id 200 2500 ms' "the look at 5 s"
expect_trace movie '^2204 timer: SetTimer 0x[0-9A-F]{4} id 200 3500 ms' "the look at 7.5 s, after the wrap"
expect_trace movie '^5704 movie: OpenMovieFile "E:.MOVIE.002.MOV" = 0' "the next movie at 11 s"
cmp -s "$WORK/movie1.png" "$WORK/movie2.png" && fail "the movie stands still after the wrap"

# Bad start ticks: status 2 with a message, before anything runs.
for bad in -1 4294967296 0x 0x100000000 12a " 5" 0x-1 ""; do
  QMS_TICKS=$bad run badticks "end" /s
  expect_status 2 "QMS_TICKS=\"$bad\"" badticks
  grep -q 'QMS_TICKS' "$WORK/badticks.err" || fail "QMS_TICKS=\"$bad\": no message"
done

finish
