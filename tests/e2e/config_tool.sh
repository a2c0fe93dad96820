#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# qmsmov-config against the configure dialog: what `set` writes is byte for
# byte what the dialog's OK writes for the same choices, `show` reads it back
# in words; refused names, values and folders change nothing; a folder that
# cannot be written is said; --system writes the file every user reads.
source "$(dirname "$0")/lib.sh"
TOOL=$(dirname "$QMSMOV")/qmsmov-config
[ -x "$TOOL" ] || { echo "FAIL: no $TOOL" >&2; exit 1; }
tool() {  # WINDIR ARGS...: the tool on WINDIR; status in $STATUS, output in $WORK/out, $WORK/err
  local dir=$1
  shift
  set +e
  QMS_WINDIR="$dir" "$TOOL" "$@" >"$WORK/out" 2>"$WORK/err"
  STATUS=$?
  set -e
}
dialog() {  # WINDIR KEYS...: the configure dialog on WINDIR, each key a script line, then OK
  local dir=$1
  shift
  local lines="wait 100" k
  for k in "$@"; do lines+=$'\n'"key $k"; done
  QMS_WINDIR="$dir" QMS_TRACE=dialog run dialog "$lines
key RETURN" /c
  expect_status 1 "dialog $*" dialog
}
times() { for _ in $(seq 1 "$2"); do printf '%s ' "$1"; done; }
u() { iconv -f CP932 -t UTF-8 "$1"; }
# The keys in code page 932, for fixtures.
SEQ=$(printf '表示順' | iconv -t CP932)
LOC=$(printf '表示位置' | iconv -t CP932)
VOL=$(printf '再生音量' | iconv -t CP932)
PWKEY=$(printf 'パスワード' | iconv -t CP932)
APP='ScreenSaver.QuellMoor Movie'

# A control.ini with what people keep in it: a comment, another section, a
# password, LF line breaks, and values that no list of the dialog shows.
mkfile() {  # NAME: one of the starting files
  case $1 in
    none) ;;
    kept) printf '; mine\n[Screen Saver]\n%s=kH+&F\n[%s]\n%s=1\nMovieNo=4\n[Other]\nx=1\n' \
            "$PWKEY" "$APP" "$VOL" > "$2/control.ini" ;;
    odd) printf '[%s]\r\n%s=7\r\n%s=9\r\n%s=12\r\nPWProtected=2\r\n' "$APP" "$SEQ" "$LOC" "$VOL" \
            > "$2/control.ini" ;;
  esac
}

# Round trips: starting file | the tool's arguments | the dialog's keys for
# the same choices (from OK: two Tabs reach the order list, one more the
# placement list, one more the volume bar) | what show says afterwards.
# Choices the dialog has no list item for (by-hour, fixed, a movie number,
# a stored placement it cannot show) it writes back as it read them: then
# its OK over the tool's file must leave every byte as it is.
ROWS=(
  "none|set order random|TAB TAB DOWN|order random,movie 0,placement centre,volume 5,protection off,password not set"
  "none|set placement stage volume 2 protection on|TAB TAB TAB HOME DOWN DOWN TAB $(times LEFT 3)alt+R|placement stage,volume 2,protection on"
  "none|set placement quarter order in-order|TAB TAB TAB HOME DOWN|order in-order,placement quarter"
  "kept|set volume 0|TAB TAB TAB TAB $(times LEFT 3)|volume 0,movie 4,password set,protection off"
  "kept|set protection on order random|TAB TAB DOWN alt+R|protection on,order random,password set"
  "odd|set protection off|alt+R|order 7 (acts as in-order),placement 9 (acts as centre),volume 12 (plays as 7),protection off"
  "odd|set volume 7|TAB TAB TAB TAB $(times LEFT 5)|volume 7,protection on"
  "none|set order by-hour movie 12|-|order by-hour,movie 12"
  "kept|set order fixed movie 65535|-|order fixed,movie 65535"
  "none|set placement screen|-|placement screen"
)
n=0
for row in "${ROWS[@]}"; do
  IFS='|' read -r start args keys shown <<<"$row"
  n=$((n + 1))
  a="$WORK/rt$n-tool" b="$WORK/rt$n-dialog"
  mkdir -p "$a" "$b"
  mkfile "$start" "$a"
  # shellcheck disable=SC2086
  tool "$a" $args
  [ "$STATUS" -eq 0 ] || { fail "row $n ($args): status $STATUS: $(cat "$WORK/err")"; continue; }
  if [ "$keys" = "-" ]; then
    cp -p "$a/control.ini" "$b/control.ini"
    dialog "$b"
  else
    mkfile "$start" "$b"
    # shellcheck disable=SC2086
    dialog "$b" $keys
  fi
  cmp -s "$a/control.ini" "$b/control.ini" ||
    fail "row $n ($args): the tool wrote $(u "$a/control.ini" | cat -A | tr '\n' ' ') but the dialog $(u "$b/control.ini" | cat -A | tr '\n' ' ')"
  tool "$a" show
  IFS=',' read -ra lines <<<"$shown"
  for line in "${lines[@]}"; do
    grep -qxF "$line" "$WORK/out" || fail "row $n ($args): show lacks \"$line\": $(tr '\n' ',' <"$WORK/out")"
  done
done

# show prints every setting, in words, one a line.
tool "$WORK/rt1-tool" show
expected=$'order random\nmovie 0\nplacement centre\nvolume 5\nprotection off\npassword not set'
[ "$(cat "$WORK/out")" = "$expected" ] || fail "show: $(cat -A "$WORK/out")"

# The installed example, its setting lines taken out of their comments,
# holds the keys the tool writes (setting the same values changes no byte)
# and the values of a missing file.
ex="$WORK/example"
mkdir -p "$ex"
LC_ALL=C sed 's/^;\([^ ]\)/\1/' "$QMS_SOURCE_DIR/docs/examples/control.ini" > "$ex/control.ini"
cp "$ex/control.ini" "$WORK/example.ini"
tool "$ex" set order in-order placement centre volume 5 movie 0 protection off
cmp -s "$ex/control.ini" "$WORK/example.ini" || fail "the example's keys: the tool wrote $(u "$ex/control.ini" | cat -A)"
tool "$ex" show
[ "$(cat "$WORK/out")" = "$(QMS_WINDIR="$WORK/empty" "$TOOL" show)" ] || fail "the example's values: $(cat "$WORK/out")"

# Refused: each changes nothing. Arguments | status | what standard error says.
dir="$WORK/refused"
mkdir -p "$dir"
mkfile kept "$dir"
before=$(md5sum <"$dir/control.ini")
REFUSED=(
  "set volume 8|1|volume cannot be 8: it is 0 to 7"
  "set volume -1|1|volume cannot be -1"
  "set order backwards|1|order cannot be backwards: it is in-order, random, by-hour or fixed"
  "set placement center|1|placement cannot be center"
  "set movie 65536|1|movie cannot be 65536"
  "set movie 1e3|1|movie cannot be 1e3"
  "set protection yes|1|protection cannot be yes: it is on or off"
  "set volume 3 order 9|1|order cannot be 9"
  "set password secret|2|unknown setting password"
  "set colour red|2|unknown setting colour"
  "set volume|2|set needs a setting and its value"
  "set volume 3 order|2|set takes pairs"
  "show volume|2|show takes no arguments"
  "reset|2|unknown command reset"
  "|2|no command"
  "--verbose show|2|unknown option --verbose"
  "--system --windir $dir show|2|give one of them, once"
  "--windir|2|--windir needs a folder"
)
for row in "${REFUSED[@]}"; do
  IFS='|' read -r args want said <<<"$row"
  # shellcheck disable=SC2086
  tool "$dir" $args
  [ "$STATUS" -eq "$want" ] || fail "\"$args\": status $STATUS, expected $want"
  grep -qF -- "$said" "$WORK/err" || fail "\"$args\": standard error lacks \"$said\": $(cat "$WORK/err")"
  [ "$(md5sum <"$dir/control.ini")" = "$before" ] || fail "\"$args\" changed control.ini"
done
tool "$dir" --help
[ "$STATUS" -eq 0 ] && grep -q '^  placement   centre | quarter | stage | screen$' "$WORK/out" || fail "--help: $STATUS"

# Folders: --windir names one that is not there, or a file; nothing is made.
for bad in "$WORK/missing" "$dir/control.ini"; do
  tool "$WORK/unused" --windir "$bad" set volume 1
  [ "$STATUS" -eq 1 ] && grep -q "is no folder" "$WORK/err" || fail "--windir $bad: status $STATUS: $(cat "$WORK/err")"
done
[ ! -e "$WORK/missing" ] && [ ! -e "$WORK/unused" ] || fail "a refused folder was made"
tool "$WORK/unused" --windir "$dir" show
grep -qx 'movie 4' "$WORK/out" || fail "--windir show: $(cat "$WORK/out")"

# A control.ini that is a folder: the write fails, is said, and no file is left half-written.
mkdir -p "$WORK/blocked/control.ini"
tool "$WORK/blocked" set volume 1
[ "$STATUS" -eq 1 ] || fail "control.ini a folder: status $STATUS"
grep -q 'cannot write .*control.ini.*: it is a folder' "$WORK/err" && grep -q 'nothing was changed' "$WORK/err" ||
  fail "control.ini a folder: $(cat "$WORK/err")"

# A read-only folder, as a user who may not write it (root writes anything).
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  as_user() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
else
  as_user() { "$@"; }
fi
ro="$WORK/readonly"
mkdir -p "$ro"
mkfile kept "$ro"
chmod 755 "$WORK"
chmod 644 "$ro/control.ini"
chmod 555 "$ro"
before=$(md5sum <"$ro/control.ini")
set +e
as_user env QMS_WINDIR="$ro" "$TOOL" set volume 1 >"$WORK/out" 2>"$WORK/err"
STATUS=$?
as_user env QMS_WINDIR="$ro" "$TOOL" show >"$WORK/show" 2>&1
set -e
[ "$STATUS" -eq 1 ] || fail "read-only folder: status $STATUS"
grep -q 'cannot write' "$WORK/err" || fail "read-only folder: not said: $(cat "$WORK/err")"
[ "$(md5sum <"$ro/control.ini")" = "$before" ] || fail "read-only folder: control.ini changed"
[ "$(ls -A "$ro")" = control.ini ] || fail "read-only folder: left $(ls -A "$ro")"
grep -qx 'volume 1' "$WORK/show" || fail "read-only folder: show as that user: $(cat "$WORK/show")"
chmod 755 "$ro"

# --system: the first system folder that has control.ini, else the first;
# the folder and the file readable by every user; the user's own file untouched.
export XDG_CONFIG_DIRS="$WORK/site:$WORK/vendor"
user="$WORK/user"
mkdir -p "$user"
tool "$user" --system show
[ "$STATUS" -eq 0 ] && grep -qx 'order in-order' "$WORK/out" || fail "--system show without a file: $STATUS"
[ ! -e "$WORK/site" ] || fail "--system show made the folder"
tool "$user" --system set order random placement quarter
[ "$STATUS" -eq 0 ] || fail "--system set: status $STATUS: $(cat "$WORK/err")"
[ "$(stat -c %a "$WORK/site/qmsmov")/$(stat -c %a "$WORK/site/qmsmov/control.ini")" = 755/644 ] ||
  fail "--system: modes $(stat -c %a "$WORK/site/qmsmov" "$WORK/site/qmsmov/control.ini" | tr '\n' ' ')"
[ ! -e "$user/control.ini" ] || fail "--system wrote the user's file"
tool "$user" show  # the user without control.ini sees the system's settings
grep -qx 'order random' "$WORK/out" && grep -qx 'placement quarter' "$WORK/out" || fail "user show: $(cat "$WORK/out")"
# The dialog's OK over no changes makes the user's file of the same bytes
# and leaves the system's as it was.
site=$(md5sum <"$WORK/site/qmsmov/control.ini")
dialog "$user"
cmp -s "$user/control.ini" "$WORK/site/qmsmov/control.ini" || fail "the dialog's first OK: $(u "$user/control.ini")"
[ "$(md5sum <"$WORK/site/qmsmov/control.ini")" = "$site" ] || fail "the dialog wrote the system file"
# With the file only in the later folder, --system writes that one.
rm -r "$WORK/site"
mkdir -p "$WORK/vendor/qmsmov"
printf '[%s]\r\n%s=1\r\n' "$APP" "$VOL" > "$WORK/vendor/qmsmov/control.ini"
tool "$user" --system set volume 6
grep -q "^$VOL=6"$'\r'"\$" "$WORK/vendor/qmsmov/control.ini" && [ ! -e "$WORK/site" ] ||
  fail "--system with the vendor's file: $(u "$WORK/vendor/qmsmov/control.ini")"
finish
