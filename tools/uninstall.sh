#!/usr/bin/env bash
# make uninstall: removes what "make install" installs for the same PREFIX
# and DESTDIR. The list of files comes from installing the build folder into
# a scratch root, so it is always that of the build at hand. The folders that
# make install noted as made by it go too, deepest first, once empty; so do
# the program's own folders.
set -euo pipefail
build=${1:?usage: uninstall.sh BUILD PREFIX [DESTDIR]}
prefix=${2:?usage: uninstall.sh BUILD PREFIX [DESTDIR]}
destdir=${3:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
DESTDIR=$scratch cmake --install "$build" --prefix "$prefix" >/dev/null
notes=$destdir$prefix/share/qmsmov/made-folders
made=()
if [ -f "$notes" ]; then
  mapfile -t made <"$notes"
  rm -f -- "$notes"
fi
(cd "$scratch" && find . ! -type d) | while read -r f; do
  target=$destdir${f#.}
  if [ -e "$target" ] || [ -L "$target" ]; then
    rm -f -- "$target"
    echo "removed $target"
  fi
done
# The folders that belong to the program alone and those install made,
# deepest first; xsecurelock's helper folder only when nothing else is left in it.
{
  (cd "$scratch" && find . -mindepth 1 -type d) | sed 's|^\.||' | grep -E '/qmsmov(/|$)|/libexec/xsecurelock$' || true
  printf '%s\n' "${made[@]}"
} | sed '/^$/d' | sort -u -r | while read -r d; do
  rmdir -- "$destdir$d" 2>/dev/null && echo "removed $destdir$d/" || true
done
