#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The README's xsecurelock lines, run as written with the real locker: after
# a package install (the wrapper in xsecurelock's own helper folder as
# saver_qmsmov) and after `make install` under /usr/local (the wrapper by its
# full path). Each starts the saver in the locker's window; SIGTERM to the
# locker ends both. The installs are staged and shown at their places in a
# mount namespace of the test's own, so nothing on the machine changes.
set -euo pipefail
QMSMOV=$1
BUILD=${QMS_BINARY_DIR:-$(dirname "$QMSMOV")}
SRC=${QMS_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
source "$(dirname "$0")/common.bash"
WORK=$(mktemp -d)
chmod 755 "$WORK"
locker=
trap '[ -n "$locker" ] && kill -KILL $locker 2>/dev/null; rm -rf "$WORK"' EXIT
die() { echo "FAIL: $*"; cat "$WORK"/*.err 2>/dev/null | tail -15; exit 1; }

command -v xsecurelock >/dev/null || die "xsecurelock is missing (make setup installs it)"
if [ "$(id -u)" -ne 0 ] || ! unshare -m true 2>/dev/null; then
  echo "not root or no mount namespace: the installs cannot be shown at their places; left out"
  exit 0
fi
helpers=/usr/libexec/xsecurelock  # built into Debian's xsecurelock
[ -x "$helpers/saver_multiplex" ] || die "no $helpers/saver_multiplex: not the xsecurelock expected"

# The README's lines, word for word, each run below; one must be for the
# package, one for make install.
mapfile -t lines < <(grep -E '^    env XSECURELOCK_SAVER=' "$SRC/README.md" | sed 's/^    //')
[ "${#lines[@]}" -gt 0 ] || die "no xsecurelock line in the README"

# The package's files (prefix /usr) and make install's (prefix /usr/local).
DESTDIR="$WORK/pkg" cmake --install "$BUILD" --prefix /usr >"$WORK/install.err" 2>&1 || die "install under /usr"
DESTDIR="$WORK/local" cmake --install "$BUILD" --prefix /usr/local >"$WORK/install.err" 2>&1 || die "install under /usr/local"
# xsecurelock's helper folder as the package leaves it: the locker's own
# helpers and saver_qmsmov, here a link to the staged package's wrapper (the
# package's own link is relative and leads to the same file there).
mkdir -p "$WORK/helpers"
cp -a "$helpers/." "$WORK/helpers/"
ln -s "$WORK/pkg/usr/bin/qmsmov-saver" "$WORK/helpers/saver_qmsmov"
[ "$(readlink -f "$WORK/pkg/usr/libexec/xsecurelock/saver_qmsmov")" = "$WORK/pkg/usr/bin/qmsmov-saver" ] ||
  die "the package's saver_qmsmov does not lead to its qmsmov-saver"

mkdir -p "$WORK/windows"
export QMS_WINDIR="$WORK/windows" QMS_TRACE=host
for i in "${!lines[@]}"; do
  line=${lines[$i]}
  trace="$WORK/trace.$i"
  : >"$trace"
  chmod 666 "$trace"
  # shellcheck disable=SC2016
  QMS_TRACE_FILE="$trace" unshare -m bash -c '
    mount --bind "$1/helpers" "$2"
    mount --bind "$1/local/usr/local" /usr/local
    exec bash -c "$3"' _ "$WORK" "$helpers" "$line" >"$WORK/locker.$i.err" 2>&1 &
  locker=$!
  wait_trace "$trace" "daemon's window [0-9]+x[0-9]+, input left to the daemon" 200 ||
    die "$line: no saver in the locker's window ($(tail -3 "$WORK/locker.$i.err"))"
  sleep 1
  grep -q ' host: exit ' "$trace" && die "$line: the saver ended by itself"
  kill -TERM $locker
  wait_exit $locker 100
  locker=
  [ "$STATUS" -ne 124 ] || die "$line: the locker did not end on SIGTERM"
  wait_trace "$trace" ' host: exit 143$' 100 || die "$line: the saver did not end by the locker's SIGTERM"
  echo "$line: the saver ran in the locker's window"
done
printf '%s\n' "${lines[@]}" | grep -qx 'env XSECURELOCK_SAVER=saver_qmsmov xsecurelock' ||
  die "no README line for the package: ${lines[*]}"
printf '%s\n' "${lines[@]}" | grep -qx 'env XSECURELOCK_SAVER=/usr/local/bin/qmsmov-saver xsecurelock' ||
  die "no README line for make install: ${lines[*]}"
echo ok
