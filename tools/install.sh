#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# make install: installs the build folder under PREFIX (staged under DESTDIR)
# and notes, in PREFIX/share/qmsmov/made-folders, the folders that were not
# there before, so that make uninstall takes away those it made when they
# are empty again. A second install keeps what the first noted.
set -euo pipefail
build=${1:?usage: install.sh BUILD PREFIX [DESTDIR]}
prefix=${2:?usage: install.sh BUILD PREFIX [DESTDIR]}
destdir=${3:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
DESTDIR=$scratch cmake --install "$build" --prefix "$prefix" >/dev/null
notes=$prefix/share/qmsmov/made-folders
# Every folder on the way to an installed file, the prefix's own above it too.
{
  (cd "$scratch" && find . -mindepth 1 -type d) | sed 's|^\.||'
  if [ -f "$destdir$notes" ]; then cat "$destdir$notes"; fi
} | sort -u | while read -r d; do
  if [ ! -d "$destdir$d" ] || grep -qxF -- "$d" "$destdir$notes" 2>/dev/null; then echo "$d"; fi
done >"$scratch/made"
DESTDIR="$destdir" cmake --install "$build" --prefix "$prefix"
cp "$scratch/made" "$destdir$notes"
