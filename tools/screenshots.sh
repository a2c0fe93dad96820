#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The pictures of the README, made by the headless host from scripts:
#   bash tools/screenshots.sh [BUILD [OUT]]   (BUILD: build, OUT: docs/images)
# Each picture is one run (or two: one to set up, one to snap) in a fixed
# environment: a fresh Windows folder, a 640x480 screen, a fixed local time and
# tick count, the help pages of this source tree. So the same build, with the
# same font package, gives the same bytes.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build}" && pwd)
out=${2:-$here/docs/images}
for tool in qmsmov mkdemodisc; do
  if [ ! -x "$build/$tool" ]; then
    echo "screenshots: $build/$tool is missing; run make first" >&2
    exit 1
  fi
done
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# None of the caller's settings of the program reaches the runs, only these
# (the rest of the environment stays: a sanitizer build's options, PATH).
unset XSCREENSAVER_WINDOW
while read -r name; do unset "$name"; done < <(compgen -e | grep '^QMS_' || true)
# The pictures show the original's Japanese texts, whatever the caller's locale.
fixed=(env QMS_LANG=ja QMS_HOST=headless QMS_SCREEN=640x480
       QMS_LOCALTIME=2026-04-18T21:30:00 QMS_TICKS=0 QMS_WAVEOUT=0xFFFFFFFF
       "QMS_HELP_DIR=$here/docs/help")

"$build/mkdemodisc" "$work/disc" >/dev/null

# fresh NAME: a new, empty Windows folder for picture NAME, in $windir.
fresh() {
  windir="$work/$1/windows"
  mkdir -p "$windir"
}

# with_disc: the demo disc as CD-ROM drive E: in the current Windows folder.
with_disc() {
  printf '[Drives]\r\nE=cdrom,%s\r\n' "$work/disc" > "$windir/drives.ini"
}

# run NAME EXPECTED-STATUS SCRIPT ARGS...: one run of the program in the
# current Windows folder; a status other than the expected one stops here.
run() {
  local name=$1 want=$2 script=$3 status
  shift 3
  printf '%s\n' "$script" > "$work/$name.script"
  set +e
  "${fixed[@]}" "QMS_WINDIR=$windir" "QMS_SCRIPT=$work/$name.script" \
    timeout 120 "$build/qmsmov" "$@" 2>"$work/$name.err"
  status=$?
  set -e
  if [ "$status" -ne "$want" ]; then
    echo "screenshots: $name: exit status $status, expected $want" >&2
    cat "$work/$name.err" >&2
    exit 1
  fi
}

# snap NAME SCRIPT-BEFORE ARGS...: the screen after SCRIPT-BEFORE, as OUT/NAME.png;
# the run is then ended by the end of its script (status 124).
snap() {
  local name=$1 before=$2 shot="$work/$1.png"
  shift 2
  run "$name" 124 "$before
snap $shot
end" "$@"
  [ -s "$shot" ] || { echo "screenshots: $name: no picture" >&2; exit 1; }
  mv "$shot" "$out/$name.png"
  echo "$out/$name.png"
}

# The saver playing the demo disc's first movie, a few seconds in.
fresh saver-movie
with_disc
snap saver-movie "wait 4000" /s

# The saver without its disc: the notice scrolling along the top.
fresh no-disc
snap no-disc "wait 6000" /s

# The configure dialog on a fresh Windows folder.
fresh configure
snap configure "wait 100" /c

# The password prompt over the movie: first protection on and a password
# set through the configure dialog (Alt+R ticks the box, Alt+S opens the
# change-password dialog, the password typed twice), then the saver, a key
# press and a few characters typed.
fresh password-prompt
with_disc
run password-setup 1 "wait 100
key alt+R
key alt+S
wait 50
type movie
key TAB
type movie
key RETURN
wait 50
key RETURN" /c
if ! iconv -f CP932 -t UTF-8 "$windir/control.ini" | grep -q '^パスワード=.'; then
  echo "screenshots: password-prompt: no password stored in control.ini" >&2
  exit 1
fi
snap password-prompt "wait 3000
key SPACE
wait 50
type mov" /s

# The help window: F1 in the change-password dialog.
fresh help
snap help "wait 100
key alt+R
key alt+S
wait 50
key F1
wait 50" /c
