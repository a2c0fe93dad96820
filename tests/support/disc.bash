# SPDX-License-Identifier: GPL-3.0-or-later
# A test movie disc, shared by the end-to-end and real-window scripts
# (sourced, not run).

# test_disc WORK WINDIR NUMMOVIE FIXTURE...: the test fixtures made once in
# WORK/fixtures, a disc in WORK/disc whose movies 001, 002, ... are the named
# fixtures (NUMMOVIE may count more, for missing ones), and WINDIR/drives.ini
# mapping it as E:. Leaves the disc's folder in $disc.
test_disc() {
  local work=$1 windir=$2 count=$3 n=0 fixture
  shift 3
  local mkdisc="${QMS_BINARY_DIR:-$(dirname "$QMSMOV")}/mkdemodisc"
  [ -x "$mkdisc" ] || { echo "FAIL: $mkdisc is missing" >&2; exit 1; }
  [ -d "$work/fixtures" ] || "$mkdisc" --test-fixtures "$work/fixtures" >/dev/null
  disc="$work/disc"
  rm -rf "$disc"
  mkdir -p "$disc/MOVIE" "$windir"
  for fixture in "$@"; do
    n=$((n + 1))
    cp "$work/fixtures/$fixture" "$(printf '%s/MOVIE/%03d.MOV' "$disc" $n)"
  done
  printf '[Define]\r\nNumMovie=%s\r\n' "$count" > "$disc/QMMV.SD"
  printf '[Drives]\r\nE=cdrom,%s\r\n' "$disc" > "$windir/drives.ini"
}
