#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Which layer may include which: fails, naming the file and line, when a file
# includes a header its layer must not know (data flows down: the application
# over win/ and movies/, those over host/).
set -euo pipefail
SRC=${1:?usage: $0 path/to/source-tree}
cd "$SRC"
FAILED=0

# forbid FOLDERS -- PATTERN WHY: no #include in FOLDERS matches PATTERN.
forbid() {
  local folders=() pattern why hits
  while [ "$1" != "--" ]; do folders+=("$1"); shift; done
  pattern=$2 why=$3
  hits=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($pattern)" \
    --include='*.cpp' --include='*.h' "${folders[@]}" || true)
  if [ -n "$hits" ]; then
    echo "FAIL: $why:" >&2
    echo "$hits" >&2
    FAILED=1
  fi
}

forbid win movies saver scrnsave res app -- 'SDL' "SDL belongs under host/ only"
forbid win/gdi -- 'win/(user|help|pen|winnls)/' "GDI draws; it does not know windows (USER hands it the clip)"
forbid win -- 'movies/|saver/|scrnsave/|res/' "the Windows layer knows nothing above it"
forbid scrnsave -- 'saver/' "the screen-saver library knows only what it calls back, not the movie saver"
forbid win host saver scrnsave res app -- 'lib(avformat|avcodec|avutil|swscale|swresample)/' "FFmpeg belongs under movies/ only"

exit $FAILED
