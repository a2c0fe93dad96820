#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# make deb: builds the Debian package from a copy of this tree (so that the
# tree and its parent folder get none of the build's files), checks it with
# lintian (pedantic and informational: every tag it gives is one that
# debian/qmsmov.lintian-overrides explains, or a failure), validates its
# AppStream file and leaves qmsmov_VERSION_ARCH.deb in this folder.
# Installs the packaging tools and the build dependencies first when run as root.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
work=$root/build-deb

need=(dpkg-dev debhelper lintian appstream)
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -ne 0 ] || ! dpkg-checkbuilddeps debian/control 2>/dev/null; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "deb: missing packages (${missing[*]:-build dependencies}): run 'make deb' as root once" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  [ ${#missing[@]} -eq 0 ] || apt-get install -y -qq --no-install-recommends "${missing[@]}"
  apt-get build-dep -y -qq ./
fi

version=$(dpkg-parsechangelog -S Version)
rm -rf "$work"
mkdir -p "$work/qmsmov-$version"
tar -c --exclude=./.git --exclude=./build --exclude='./build-*' --exclude='./qmsmov_*' . |
  tar -x -C "$work/qmsmov-$version"
(cd "$work/qmsmov-$version" && dpkg-buildpackage -b --no-sign)
deb=$(cd "$work" && ls qmsmov_"$version"_*.deb)
cp "$work/$deb" "$root/$deb"
echo "deb: lintian --pedantic --display-info $deb"
lintian --pedantic --display-info --fail-on error,warning,info,pedantic "$root/$deb"
echo "deb: appstreamcli validate"
mkdir -p "$work/unpacked"
dpkg-deb -x "$root/$deb" "$work/unpacked"
appstreamcli validate --no-net "$work/unpacked/usr/share/metainfo/qmsmov.metainfo.xml"
echo "deb: $root/$deb (install it with: apt install ./$deb)"
