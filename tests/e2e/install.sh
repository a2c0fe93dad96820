#!/usr/bin/env bash
# make install into a scratch root (DESTDIR): every file in its place, the
# manual page renders without a warning, the installed program finds its help
# pages, the daemons' wrapper runs the program beside it, and make uninstall
# takes it all away again and nothing else.
. "$(dirname "$0")/lib.sh"
BUILD=${QMS_BINARY_DIR:?}
SRC=${QMS_SOURCE_DIR:?}
ROOT=$WORK/root
PREFIX=/usr/local
P=$ROOT$PREFIX
unset QMS_HELP_DIR

DESTDIR=$ROOT cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" 2>&1 ||
  fail "cmake --install: $(tail -3 "$WORK/install.log")"

for f in bin/qmsmov bin/qmsmov-disc bin/qmsmov-saver; do
  [ -x "$P/$f" ] || fail "$f is not installed as a program"
done
for f in share/qmsmov/help/control-9000.html share/man/man6/qmsmov.6 share/applications/qmsmov.desktop \
         share/doc/qmsmov/README.md share/doc/qmsmov/docs/drives.md share/doc/qmsmov/docs/images/configure.png \
         share/doc/qmsmov/examples/xscreensaver share/doc/qmsmov/examples/xsecurelock \
         share/doc/qmsmov/examples/idle; do
  [ -f "$P/$f" ] || fail "$f is not installed"
done
[ "$(readlink -f "$P/libexec/xsecurelock/saver_qmsmov")" = "$(readlink -f "$P/bin/qmsmov-saver")" ] ||
  fail "libexec/xsecurelock/saver_qmsmov does not lead to bin/qmsmov-saver"
case "$(readlink "$P/libexec/xsecurelock/saver_qmsmov")" in
  /*) fail "saver_qmsmov is an absolute link: it would leave DESTDIR" ;;
esac
grep -qx 'Exec=qmsmov /c' "$P/share/applications/qmsmov.desktop" || fail "the menu entry does not open the configure dialog"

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
bash "$SRC/tools/uninstall.sh" "$BUILD" "$PREFIX" "$ROOT" >"$WORK/uninstall.log" 2>&1 ||
  fail "uninstall: $(tail -3 "$WORK/uninstall.log")"
left=$(cd "$ROOT" && find . ! -type d | sort | tr '\n' ' ')
[ "$left" = "./usr/local/libexec/xsecurelock/saver_other ./usr/local/share/man/man6/other.6 " ] ||
  fail "after uninstall: $left"
for d in share/qmsmov share/doc/qmsmov; do
  [ ! -e "$P/$d" ] || fail "after uninstall $d is still there"
done
finish
