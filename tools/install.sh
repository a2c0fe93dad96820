#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# make install / make uninstall: install.sh install|uninstall BUILD PREFIX [DESTDIR]
#
# install: installs the build folder under PREFIX (staged under DESTDIR) and
# notes, in PREFIX/share/qmsmov/made-folders, the folders that were not there
# before; a second install keeps what the first noted.
# uninstall: removes what install installs for the same PREFIX and DESTDIR,
# then, deepest first and once empty, the folders install noted as made and
# the program's own folders. The lists come from installing the build folder
# into a scratch root, so they are always those of the build at hand.
set -euo pipefail
usage="usage: install.sh install|uninstall BUILD PREFIX [DESTDIR]"
action=${1:?$usage}
build=${2:?$usage}
prefix=${3:?$usage}
destdir=${4:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
DESTDIR=$scratch/root cmake --install "$build" --prefix "$prefix" >/dev/null
folders() { (cd "$scratch/root" && find . -mindepth 1 -type d) | sed 's|^\.||'; }
notes=$destdir$prefix/share/qmsmov/made-folders

case $action in
install)
  # Every folder on the way to an installed file, those above the prefix too.
  {
    folders
    if [ -f "$notes" ]; then cat "$notes"; fi
  } | sort -u | while read -r d; do
    if [ ! -d "$destdir$d" ] || grep -qxF -- "$d" "$notes" 2>/dev/null; then echo "$d"; fi
  done >"$scratch/made"
  DESTDIR="$destdir" cmake --install "$build" --prefix "$prefix"
  cp "$scratch/made" "$notes"
  ;;
uninstall)
  made=()
  if [ -f "$notes" ]; then
    mapfile -t made <"$notes"
    rm -f -- "$notes"
  fi
  (cd "$scratch/root" && find . ! -type d) | while read -r f; do
    target=$destdir${f#.}
    if [ -e "$target" ] || [ -L "$target" ]; then
      rm -f -- "$target"
      echo "removed $target"
    fi
  done
  # xsecurelock's helper folder goes only when nothing else is left in it.
  {
    folders | grep -E '/qmsmov(/|$)|/libexec/xsecurelock$' || true
    printf '%s\n' "${made[@]}"
  } | sed '/^$/d' | sort -u -r | while read -r d; do
    rmdir -- "$destdir$d" 2>/dev/null && echo "removed $destdir$d/" || true
  done
  ;;
*)
  echo "$usage" >&2
  exit 2
  ;;
esac
