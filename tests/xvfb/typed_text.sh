#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Characters on a real display are those of the user's keyboard layout: a
# password set in the change-password dialog by keys typed through the X test
# extension is stored with the same bytes as the same text typed headless,
# punctuation included; under a German layout the keys give that layout's
# characters (y and z swapped, '-' where the US layout has '/').
set -euo pipefail
QMSMOV=$1
source "$(dirname "$0")/common.bash"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
FAILED=0

# headless NAME TEXT: sets TEXT as the new password headless; prints the stored bytes.
headless() {
  local dir="$WORK/$1.headless"
  mkdir -p "$dir"
  printf 'wait 100\nkey alt+R\nkey alt+S\ntype %s\nkey TAB\ntype %s\nkey RETURN\nkey RETURN\n' "$2" "$2" > "$dir/script"
  QMS_HOST=headless QMS_WINDIR="$dir" QMS_SCRIPT="$dir/script" QMS_TRACE=dialog QMS_TRACE_FILE="$dir/trace" \
    "$QMSMOV" /c 2>"$dir/err" || true
  grep -q 'DialogBox 2000 result 1' "$dir/trace" || { echo "FAIL: headless $1: no password stored" >&2; return 1; }
  stored_password "$dir/control.ini"
}

# real NAME KEYS...: the same steps on the display; each KEYS argument is
# either "type:TEXT" or xdotool key names. Prints the stored bytes.
real() {
  local name=$1 dir="$WORK/$1.real"
  shift
  mkdir -p "$dir"
  QMS_WINDIR="$dir" QMS_TRACE=host,win,dialog QMS_TRACE_FILE="$dir/trace" "$QMSMOV" /c 2>"$dir/err" &
  local pid=$!
  wait_trace "$dir/trace" 'win: active 0x' || { echo "FAIL: $name: the configure dialog is not active" >&2; return 1; }
  # The layout is switched while the program runs, as a user would (a
  # client started afterwards would get the test extension's own keymap).
  [ -z "${LAYOUT:-}" ] || setxkbmap "$LAYOUT"
  sleep 0.3
  xdotool key --clearmodifiers alt+r alt+s
  wait_trace "$dir/trace" 'DialogBox 2000 owner' || { echo "FAIL: $name: no change-password dialog" >&2; return 1; }
  sleep 0.2
  for field in 1 2; do
    for k in "$@"; do
      case $k in
        type:*) xdotool type --delay 20 -- "${k#type:}" ;;
        *) xdotool key --delay 20 $k ;;
      esac
    done
    [ $field -eq 1 ] && xdotool key Tab
  done
  xdotool key Return
  wait_trace "$dir/trace" 'DialogBox 2000 result' || true
  xdotool key Return
  wait_exit $pid
  [ "$STATUS" -eq 1 ] || { echo "FAIL: $name: exit status $STATUS" >&2; return 1; }
  grep -q 'DialogBox 2000 result 1' "$dir/trace" || { echo "FAIL: $name: no password stored" >&2; return 1; }
  stored_password "$dir/control.ini"
}

check() {  # NAME WANT GOT
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1: stored bytes $3 on the display, $2 headless" >&2
    FAILED=1
  fi
}

n=0
for text in 'a.b-c' 'x@y' 'Pass_w0rd!'; do
  n=$((n + 1))
  want=$(headless us$n "$text")
  got=$(real us$n "type:$text") || got=missing
  check "\"$text\" (US layout)" "$want" "$got"
done

# Keys by their key codes, so that the layout decides: on a German layout the
# US keys y z / ] \ and Shift+7 give z y - + # and /.
want=$(headless de 'zy-+#/')
got=$(LAYOUT=de real de 29 52 61 35 51 shift+16) || got=missing
check "German layout" "$want" "$got"

[ "$FAILED" -eq 0 ] || exit 1
echo ok
