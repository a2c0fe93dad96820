#!/usr/bin/env bash
# make uninstall: removes what "make install" installs for the same PREFIX
# and DESTDIR. The list of files comes from installing the build folder into
# a scratch root, so it is always that of the build at hand.
set -euo pipefail
build=${1:?usage: uninstall.sh BUILD PREFIX [DESTDIR]}
prefix=${2:?usage: uninstall.sh BUILD PREFIX [DESTDIR]}
destdir=${3:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
DESTDIR=$scratch cmake --install "$build" --prefix "$prefix" >/dev/null
(cd "$scratch" && find . ! -type d) | while read -r f; do
  target=$destdir${f#.}
  if [ -e "$target" ] || [ -L "$target" ]; then
    rm -f -- "$target"
    echo "removed $target"
  fi
done
# The folders that belong to the program alone, deepest first; xsecurelock's
# helper folder only when nothing else is left in it.
(cd "$scratch" && find . -mindepth 1 -type d | sort -r) | while read -r d; do
  case "$d" in
    */qmsmov|*/qmsmov/*|*/libexec/xsecurelock) rmdir -- "$destdir${d#.}" 2>/dev/null || true ;;
  esac
done
