#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows folder and its files as the program finds them: the folder it
# makes, settings that others could write, a save that fails, and the
# one-saver lock, which is a lock on the folder itself.
source "$(dirname "$0")/lib.sh"

# A fresh Windows folder is made readable by its owner only.
export QMS_WINDIR="$WORK/config/qmsmov"
run fresh "key ESCAPE" /c
mode=$(stat -c %a "$QMS_WINDIR" 2>/dev/null || echo none)
[ "$mode" = 700 ] || fail "fresh Windows folder: mode $mode, expected 700"

# A folder that others can write is said once, on standard error.
chmod 777 "$QMS_WINDIR"
run open "key ESCAPE" /c
[ "$(grep -c 'Windows folder .* is writable by other users' "$WORK/open.err")" -eq 1 ] ||
  fail "open folder: not said once: $(cat "$WORK/open.err")"
chmod 700 "$QMS_WINDIR"

# control.ini made a folder: OK says so in a box with the hand icon, the
# dialog stays open, and Esc then ends it; standard error names the file.
mkdir "$QMS_WINDIR/control.ini"
run folder "key RETURN
key RETURN
key ESCAPE" /c
expect_trace folder 'MessageBox "設定ファイル control.ini に書き込めませんでした' "the box tells the failure"
expect_trace folder 'ファイルではなくフォルダーです' "the box tells the reason"
expect_trace folder '変更は保存されていません。" caption ".*" type 0x0010' "the box has the hand icon"
expect_trace folder 'DialogBox 2003 result 0' "the dialog ended by Esc, not by OK"
grep -q "qmsmov: cannot write \"$QMS_WINDIR/control.ini\": it is a folder" "$WORK/folder.err" ||
  fail "control.ini a folder: standard error does not name it: $(cat "$WORK/folder.err")"
rmdir "$QMS_WINDIR/control.ini"

# control.ini as a link to a file outside the Windows folder (a dotfile
# manager's): the protection it holds is on, and a save goes into that file.
mkdir -p "$WORK/dotfiles"
printf '[ScreenSaver.QuellMoor Movie]\r\nPWProtected=1\r\n' > "$WORK/dotfiles/control.ini"
ln -s "$WORK/dotfiles/control.ini" "$QMS_WINDIR/control.ini"
run linked "wait 1500
key SPACE
key ESCAPE" /s
expect_trace linked 'DialogBox 2001' "a key behind the linked control.ini asks for the password"
run linked-save "key RETURN" /c
[ -L "$QMS_WINDIR/control.ini" ] || fail "linked control.ini: the link was replaced"
grep -q 'MovieNo=0' "$WORK/dotfiles/control.ini" || fail "linked control.ini: OK did not save into the linked file"
rm "$QMS_WINDIR/control.ini"

# hold DIR: another holder of the folder's lock, one process, until release.
hold() {
  python3 -c 'import fcntl, os, sys, time
fcntl.flock(os.open(sys.argv[1], os.O_RDONLY), fcntl.LOCK_EX)
time.sleep(60)' "$1" &
  holder=$!
  for _ in $(seq 1 100); do
    flock -n "$1" true || return 0
    sleep 0.05
  done
  fail "flock(1) did not take the lock of $1"
}
release() {
  kill "$holder"
  wait "$holder" 2>/dev/null || true
}

# While the folder is locked a saver start ends at once without a window,
# whatever stands where an older lock file was.
rm -f "$QMS_WINDIR/.qmsmov.lock"
mkdir "$QMS_WINDIR/.qmsmov.lock"
hold "$QMS_WINDIR"
run second "wait 100" /s
release
expect_status 0 "folder locked" second
expect_no_trace second 'CreateWindowEx' "a second saver makes no window"
run alone "wait 100" /s
expect_status 124 "folder free: the saver runs" alone

# As another user, for whom the folder is read-only: the lock still works,
# and a folder that cannot even be opened runs no saver rather than risk a
# second one.
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  nobody() {  # NAME SCRIPT ARGS...: run() as user and group 65534
    local name=$1
    printf '%s\n' "$2" > "$WORK/$name.script"
    shift 2
    : > "$WORK/$name.trace"
    chmod 666 "$WORK/$name.trace"
    set +e
    QMS_SCRIPT="$WORK/$name.script" QMS_TRACE_FILE="$WORK/$name.trace" QMS_TRACE=all \
      timeout 60 setpriv --reuid=65534 --regid=65534 --clear-groups "$QMSMOV" "$@" 2>"$WORK/$name.err"
    STATUS=$?
    set -e
  }
  chmod 711 "$WORK"
  export QMS_WINDIR="$WORK/readonly"
  mkdir -m 755 "$QMS_WINDIR"
  nobody ro-alone "wait 100" /s
  expect_status 124 "read-only folder: the saver runs" ro-alone
  hold "$QMS_WINDIR"
  nobody ro-second "wait 100" /s
  release
  expect_status 0 "read-only folder locked" ro-second
  expect_no_trace ro-second 'CreateWindowEx' "read-only folder: a second saver makes no window"
  # A save into the read-only folder is told, and nothing is written.
  printf '[Other]\r\nx=1\r\n' > "$QMS_WINDIR/control.ini"
  nobody ro-save "key RETURN
key RETURN
key ESCAPE" /c
  expect_trace ro-save '理由: 書き込みが許可されていません。' "read-only folder: the box tells the reason"
  expect_trace ro-save 'DialogBox 2003 result 0' "read-only folder: the dialog stayed open"
  grep -q "qmsmov: cannot write \"$QMS_WINDIR/control.ini\": .*Permission denied" "$WORK/ro-save.err" ||
    fail "read-only folder: standard error does not say why: $(cat "$WORK/ro-save.err")"
  [ "$(cat "$QMS_WINDIR/control.ini")" = "$(printf '[Other]\r\nx=1\r\n')" ] || fail "read-only folder: control.ini changed"
  chmod 311 "$QMS_WINDIR"
  nobody closed "wait 100" /s
  expect_status 0 "folder that cannot be opened" closed
  expect_no_trace closed 'CreateWindowEx' "folder that cannot be opened: no saver"
  grep -q "cannot lock the Windows folder $QMS_WINDIR: Permission denied" "$WORK/closed.err" ||
    fail "folder that cannot be opened: not said: $(cat "$WORK/closed.err")"
  chmod 700 "$WORK"
  # A home the user cannot write (read-only to them): the Windows folder
  # cannot be made under it, and the message says why.
  mkdir -m 755 "$WORK/home"
  chmod 711 "$WORK"
  HOME="$WORK/home" XDG_CONFIG_HOME= QMS_WINDIR= nobody rohome "wait 100" /s
  STATUS_ROHOME=$STATUS
  chmod 700 "$WORK"
  [ "$STATUS_ROHOME" -eq 2 ] || fail "read-only home: status $STATUS_ROHOME, expected 2"
  grep -q "the Windows folder $WORK/home/.config/qmsmov cannot be made: Permission denied" "$WORK/rohome.err" ||
    fail "read-only home: the reason is not said: $(cat "$WORK/rohome.err")"
else
  echo "not root or no setpriv: the read-only folder cases are left out"
fi

finish
