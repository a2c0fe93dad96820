#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the saver full screen on the demo disc: the disc is made once per
# build folder, mapped as a CD-ROM drive in a demo Windows folder of its own.
set -euo pipefail
build=${1:-build}
demo="$build/demo"
disc="$demo/disc"
windir="$demo/windows"
if [ ! -f "$disc/QMMV.SD" ]; then
  if [ ! -x "$build/mkdemodisc" ]; then
    echo "demo: $build/mkdemodisc is missing; run make first" >&2
    exit 1
  fi
  rm -rf "$disc.tmp"
  "$build/mkdemodisc" "$disc.tmp"
  rm -rf "$disc"
  mv "$disc.tmp" "$disc"
fi
mkdir -p "$windir"
disc_abs=$(cd "$disc" && pwd)
printf '[Drives]\r\nE=cdrom,%s\r\n' "$disc_abs" > "$windir/drives.ini"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "demo: no display (DISPLAY is not set); for a run without one use QMS_HOST=headless" >&2
  exit 1
fi
echo "demo: the saver starts full screen; press a key or move the mouse to end it"
QMS_WINDIR="$windir" exec "$build/qmsmov" /s
