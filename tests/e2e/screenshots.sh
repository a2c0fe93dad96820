#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# `make screenshots` (tools/screenshots.sh) runs on this build and makes the
# README's five pictures: each a 640x480 RGB PNG that is not one flat colour,
# no two alike, and the same bytes when made again. The committed pictures in
# docs/images are not compared: their text is drawn by the installed font
# package, so a font update would change them without any fault here.
source "$(dirname "$0")/lib.sh"
SRC=${QMS_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
BUILD=${QMS_BINARY_DIR:-$(dirname "$QMSMOV")}

for round in 1 2; do
  if ! bash "$SRC/tools/screenshots.sh" "$BUILD" "$WORK/shots$round" > "$WORK/shots$round.out" 2>&1; then
    fail "screenshots run $round: $(head -c 600 "$WORK/shots$round.out")"
    finish
  fi
done

python3 - "$(dirname "$0")" "$WORK/shots1" "$WORK/shots2" <<'PY' || fail "the pictures"
import hashlib
import os
import sys

sys.path.insert(0, sys.argv[1])
from png import Snapshot

names = ['saver-movie', 'no-disc', 'configure', 'password-prompt', 'help']
first, second = sys.argv[2], sys.argv[3]
failures, digests = [], {}
made = sorted(f for f in os.listdir(first))
if made != sorted(n + '.png' for n in names):
    failures.append(f'pictures made: {made}')
for name in names:
    path = f'{first}/{name}.png'
    if not os.path.exists(path):
        continue
    data = open(path, 'rb').read()
    try:
        shot = Snapshot(path)
    except Exception as e:  # not a PNG, or not 8-bit RGB
        failures.append(f'{name}: {e}')
        continue
    if (shot.width, shot.height) != (640, 480):
        failures.append(f'{name}: {shot.width}x{shot.height}')
    if len({row[i:i + 3] for row in shot.rows for i in range(0, len(row), 3)}) < 2:
        failures.append(f'{name}: one flat colour')
    digests.setdefault(hashlib.sha256(b''.join(shot.rows)).hexdigest(), []).append(name)
    if open(f'{second}/{name}.png', 'rb').read() != data:
        failures.append(f'{name}: other bytes the second time')
for same in digests.values():
    if len(same) > 1:
        failures.append(f'the same picture: {same}')
for f in failures:
    print('FAIL:', f)
sys.exit(1 if failures else 0)
PY

finish
