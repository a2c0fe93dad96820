#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# make install into a scratch root (DESTDIR): every file in its place, the
# manual pages render without a warning, the icon and the AppStream file are
# right, the installed program finds its help pages, the daemons' wrapper
# runs the program beside it, and make uninstall takes it all away again,
# the folders install made among it, and nothing else.
. "$(dirname "$0")/lib.sh"
BUILD=${QMS_BINARY_DIR:?}
SRC=${QMS_SOURCE_DIR:?}
ROOT=$WORK/root
PREFIX=/usr/local
P=$ROOT$PREFIX
unset QMS_HELP_DIR

# A folder that was there before (empty) stays after uninstall; twice
# installed, the first install's notes of what it made are kept.
mkdir -p "$P/share/applications"
for _ in 1 2; do
  bash "$SRC/tools/install.sh" install "$BUILD" "$PREFIX" "$ROOT" >"$WORK/install.log" 2>&1 ||
    fail "install: $(tail -3 "$WORK/install.log")"
done

for f in bin/qmsmov bin/qmsmov-disc bin/qmsmov-saver bin/qmsmov-config; do
  [ -x "$P/$f" ] || fail "$f is not installed as a program"
done
for f in share/qmsmov/help/control-9000.html share/man/man6/qmsmov.6 share/applications/qmsmov.desktop \
         share/doc/qmsmov/README.md share/doc/qmsmov/docs/drives.md share/doc/qmsmov/docs/images/configure.png \
         share/doc/qmsmov/examples/xscreensaver share/doc/qmsmov/examples/xsecurelock \
         share/doc/qmsmov/examples/idle share/doc/qmsmov/examples/system/control.ini \
         share/doc/qmsmov/examples/system/drives.ini share/man/man1/qmsmov-config.1 \
         share/icons/hicolor/32x32/apps/qmsmov.png share/icons/hicolor/64x64/apps/qmsmov.png \
         share/metainfo/qmsmov.metainfo.xml; do
  [ -f "$P/$f" ] || fail "$f is not installed"
done
[ "$(readlink -f "$P/libexec/xsecurelock/saver_qmsmov")" = "$(readlink -f "$P/bin/qmsmov-saver")" ] ||
  fail "libexec/xsecurelock/saver_qmsmov does not lead to bin/qmsmov-saver"
case "$(readlink "$P/libexec/xsecurelock/saver_qmsmov")" in
  /*) fail "saver_qmsmov is an absolute link: it would leave DESTDIR" ;;
esac
grep -qx 'Exec=qmsmov /c' "$P/share/applications/qmsmov.desktop" || fail "the menu entry does not open the configure dialog"
# The menu entry names the icon the theme holds; the icons are the
# resource's art, RGBA with its transparent edge, 64 its pixels doubled.
grep -qx 'Icon=qmsmov' "$P/share/applications/qmsmov.desktop" || fail "the menu entry names no icon qmsmov"
python3 - "$P/share/icons/hicolor" <<'PY' || fail "the icons are not the resource's art"
import struct, sys, zlib
def rgba(path):
    data = open(path, 'rb').read()
    w, h, depth, colour = struct.unpack('>IIBB', data[16:26])
    assert (depth, colour) == (8, 6), (path, depth, colour)
    pos, idat = 8, b''
    while pos < len(data):
        n, kind = struct.unpack('>I4s', data[pos:pos + 8])
        if kind == b'IDAT': idat += data[pos + 8:pos + 8 + n]
        pos += 12 + n
    raw, stride, rows, prev = zlib.decompress(idat), w * 4, [], bytearray(w * 4)
    for y in range(h):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b, c = prev[i], prev[i - 4] if i >= 4 else 0
            p = a + b - c
            pred = [0, a, b, (a + b) // 2,
                    a if abs(p - a) <= abs(p - b) and abs(p - a) <= abs(p - c) else (b if abs(p - b) <= abs(p - c) else c)][f]
            line[i] = (line[i] + pred) & 255
        rows.append(line)
        prev = line
    return w, h, rows
w32, h32, small = rgba(sys.argv[1] + '/32x32/apps/qmsmov.png')
w64, h64, big = rgba(sys.argv[1] + '/64x64/apps/qmsmov.png')
assert (w32, h32, w64, h64) == (32, 32, 64, 64)
assert small[0][3] == 0 and small[3][4 + 3] == 255, "transparent corner, opaque film"
assert small[3][4:7] == b'\0\0\0', "the film is black"
for y in range(64):
    for x in range(64):
        assert big[y][x * 4:x * 4 + 4] == small[y // 2][(x // 2) * 4:(x // 2) * 4 + 4], (x, y)
PY
appstreamcli validate --no-net "$P/share/metainfo/qmsmov.metainfo.xml" >"$WORK/appstream.log" 2>&1 ||
  fail "appstreamcli validate: $(cat "$WORK/appstream.log")"
grep -qF '<launchable type="desktop-id">qmsmov.desktop</launchable>' "$P/share/metainfo/qmsmov.metainfo.xml" ||
  fail "the AppStream file does not launch the menu entry"

# The manual page: every section there, and groff has nothing to say about it.
man_page() {  # FOLDER PAGE
  (cd "$1" && LC_ALL=C.UTF-8 MANWIDTH=80 MAN_KEEP_FORMATTING=0 man --warnings -l "$2" 2>"$WORK/man.err" | col -b)
}
man_page "$P/share/man" man6/qmsmov.6 >"$WORK/man.txt"
[ ! -s "$WORK/man.err" ] || fail "man -l qmsmov.6 warns: $(head -3 "$WORK/man.err")"
for section in NAME SYNOPSIS DESCRIPTION "THE WINDOWS FOLDER" "THE MOVIE DISC AND DRIVES.INI" QMSMOV-DISC \
               "SCREEN-SAVER DAEMONS" ENVIRONMENT "EXIT STATUS" FILES; do
  grep -qx -- "$section" "$WORK/man.txt" || fail "the manual page has no section $section"
done
for word in QMS_WINDIR XSCREENSAVER_WINDOW drives.ini control.ini saver_qmsmov 'programs:' 124; do
  grep -qF -- "$word" "$WORK/man.txt" || fail "the manual page does not mention $word"
done
man_page "$P/share/man" man1/qmsmov-config.1 >"$WORK/config-man.txt"
[ ! -s "$WORK/man.err" ] || fail "man -l qmsmov-config.1 warns: $(head -3 "$WORK/man.err")"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT; do
  grep -qx -- "$section" "$WORK/config-man.txt" || fail "qmsmov-config(1) has no section $section"
done
grep -qx "SETTINGS FOR EVERY USER" "$WORK/man.txt" || fail "qmsmov(6) has no section for administrators"
# The installed tool runs (beside its page).
QMS_WINDIR=$WORK/tool "$P/bin/qmsmov-config" show >"$WORK/tool.out" 2>&1 && grep -qx 'volume 5' "$WORK/tool.out" ||
  fail "the installed qmsmov-config: $(cat "$WORK/tool.out")"

# The tools' pages are the program's.
for tool in qmsmov-disc qmsmov-saver; do
  man_page "$P/share/man" "man6/$tool.6" >"$WORK/$tool.txt"
  cmp -s "$WORK/man.txt" "$WORK/$tool.txt" || fail "man $tool is not the program's page"
done

# The installed program opens the help page from PREFIX/share/qmsmov/help:
# configure dialog, password protection on, the set-password dialog, Help.
QMSMOV=$P/bin/qmsmov
run help $'key alt+r\nkey alt+s\nwait 100\nkey alt+h\nwait 100\nend'
expect_trace help "help: WinHelp .* from a window: $P/share/qmsmov/help/control-9000.html$" \
  "the installed program's help page"
expect_no_trace help 'MessageBox' "help from the installed program"

# The daemons' wrapper: no arguments, runs "qmsmov /s" beside its real file
# (through xsecurelock's link too), or the one on PATH when none is beside it.
mkdir -p "$WORK/path" "$WORK/alone"
printf '#!/bin/sh\necho "$*" > "%s"\nexit 77\n' "$WORK/path.args" >"$WORK/path/qmsmov"
chmod +x "$WORK/path/qmsmov"
cp "$P/bin/qmsmov-saver" "$WORK/alone/qmsmov-saver"
printf 'wait 100\nend\n' >"$WORK/saver.script"
while read -r name wrapper want; do
  rm -f "$WORK/path.args"
  set +e
  PATH=$WORK/path:$PATH QMS_SCRIPT=$WORK/saver.script QMS_TRACE=win QMS_TRACE_FILE=$WORK/$name.trace \
    timeout 60 "$wrapper" ignored arguments 2>"$WORK/$name.err"
  STATUS=$?
  set -e
  case $want in
    installed)
      expect_status 124 "$name: the installed saver runs until the script ends" "$name"
      expect_trace "$name" 'WindowsScreenSaverClass' "$name: saver mode"
      [ ! -e "$WORK/path.args" ] || fail "$name: ran the qmsmov on PATH, not the one beside it" ;;
    path)
      expect_status 77 "$name: the qmsmov on PATH" "$name"
      [ "$(cat "$WORK/path.args" 2>/dev/null)" = "/s" ] || fail "$name: PATH's qmsmov got '$(cat "$WORK/path.args" 2>/dev/null)', not /s" ;;
  esac
done <<EOF
bin $P/bin/qmsmov-saver installed
xsecurelock $P/libexec/xsecurelock/saver_qmsmov installed
alone $WORK/alone/qmsmov-saver path
EOF

# make uninstall leaves the root as it was before, a file of another program kept.
mkdir -p "$P/libexec/xsecurelock" "$P/share/man/man6"
touch "$P/libexec/xsecurelock/saver_other" "$P/share/man/man6/other.6"
bash "$SRC/tools/install.sh" uninstall "$BUILD" "$PREFIX" "$ROOT" >"$WORK/uninstall.log" 2>&1 ||
  fail "uninstall: $(tail -3 "$WORK/uninstall.log")"
left=$(cd "$ROOT" && find . ! -type d | sort | tr '\n' ' ')
[ "$left" = "./usr/local/libexec/xsecurelock/saver_other ./usr/local/share/man/man6/other.6 " ] ||
  fail "after uninstall: $left"
for d in share/qmsmov share/doc/qmsmov; do
  [ ! -e "$P/$d" ] || fail "after uninstall $d is still there"
done
# The folders install made are gone; those that were there or hold others' files stay.
dirs=$(cd "$ROOT" && find . -mindepth 1 -type d | sort | tr '\n' ' ')
[ "$dirs" = "./usr ./usr/local ./usr/local/libexec ./usr/local/libexec/xsecurelock ./usr/local/share \
./usr/local/share/applications ./usr/local/share/man ./usr/local/share/man/man6 " ] ||
  fail "folders after uninstall: $dirs"
finish
