#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The layer check against includes it must refuse: each is planted in a
# scratch copy of the source folders, and the check must fail naming the
# planted file; the tree as it is must pass.
set -euo pipefail
SRC=${1:?usage: $0 path/to/source-tree}
CHECK=$SRC/tests/layers.sh
SCRATCH=$(mktemp -d)
trap 'rm -rf "$SCRATCH"' EXIT
FAILED=0

bash "$CHECK" "$SRC" || { echo "FAIL: the tree itself does not pass the layer check" >&2; FAILED=1; }

# file to plant : the include it carries
PLANTS='
win/kernel/planted.cpp:"win/user/user.h"
win/user/planted.cpp:"host/headless/headless_host.h"
saver/planted.cpp:<libavformat/avformat.h>
host/planted.h:"win/context.h"
movies/planted.cpp:"saver/scapp.h"
movies/planted.h:"app/planted.h"
scrnsave/planted.cpp:"saver/scapp.h"
win/gdi/planted.cpp:"win/user/user.h"
win/user/planted.cpp:"win/pen/pen.h"
win/kernel/planted.cpp:"win/pen/pen.h"
movies/planted.cpp:<SDL.h>
win/newroom/planted.cpp:"win/win16.h"
win/kernel/planted.cpp:"win/win16.h"
win/planted.cpp:"win/win16.h"
win/planted.cpp:"win/user/user16.h"
win/gdi/planted.h:"win/user/user16.h"
win/help/planted.cpp:"win/mmsystem/mmsystem16.h"
'
for plant in $PLANTS; do
  file=${plant%%:*} include=${plant#*:}
  rm -rf "$SCRATCH/tree" && mkdir "$SCRATCH/tree"
  (cd "$SRC" && cp -r app res saver scrnsave movies win host "$SCRATCH/tree/")
  mkdir -p "$SCRATCH/tree/$(dirname "$file")"
  printf '// planted\n#include %s\n' "$include" >> "$SCRATCH/tree/$file"
  if out=$(bash "$CHECK" "$SCRATCH/tree" 2>&1); then
    echo "FAIL: $file including $include passed the check" >&2; FAILED=1
  elif ! grep -qF "FAIL: $file:" <<<"$out"; then
    echo "FAIL: $file including $include failed without naming the file:" >&2
    echo "$out" >&2; FAILED=1
  else
    echo "ok: $(grep -F "FAIL: $file:" <<<"$out")"
  fi
done
exit $FAILED
