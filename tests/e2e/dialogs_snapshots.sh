#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Snapshots of the four dialogs as a person sees them: the configure dialog,
# the change-password dialog in its set and change forms, the password-entry
# dialog over the saver and the invalid-password notice over that. Each
# snapshot is kept in the build folder (dialog-snapshots/) for a look, and
# key pixels are checked at places taken from the trace: window rectangles
# from the `win` channel, control ids and states from the `dump` after each
# snap.
source "$(dirname "$0")/lib.sh"
export QMS_TRACE=host,win,dialog,dump
SNAPS="${QMS_BINARY_DIR:-$WORK}/dialog-snapshots"
mkdir -p "$SNAPS"
rm -f "$SNAPS"/*.png

cat > "$WORK/look.py" <<'PY'
"""Pixels of a snapshot read against the windows of the trace."""
import re
import sys

from png import Snapshot

BLACK, WHITE, GREY, DARK_GREY, DARK_BLUE = '000000', 'ffffff', 'c0c0c0', '808080', '000080'
CREATE = re.compile(r' win: CreateWindowEx (0x[0-9A-F]{4}) class "([^"]*)" .*'
                    r'\((-?\d+),(-?\d+)\)-\((-?\d+),(-?\d+)\)$')
DUMP = re.compile(r' dump: ( +)(0x[0-9A-F]{4}) id (-?\d+) class (\S+) text "(.*)"( .*)$', re.S)


class Window:
    def __init__(self, handle, rect, ident, text, flags, depth):
        self.handle, self.rect, self.id, self.text = handle, rect, ident, text
        self.flags, self.depth, self.children = flags, depth, []

    def child(self, key):
        """The child with this control id, or (a text) whose text starts so."""
        for c in self.children:
            if (c.id == key) if isinstance(key, int) else c.text.startswith(key):
                return c
        raise KeyError(f'no control {key!r} in {self.text!r}')

    def moved_to(self, x, y):
        dx, dy = x - self.rect[0], y - self.rect[1]
        for w in [self] + self.children:
            l, t, r, b = w.rect
            w.rect = (l + dx, t + dy, r + dx, b + dy)
        return self


class Look:
    """A snapshot and the window tree dumped right after it."""

    def __init__(self, trace, png):
        self.shot = Snapshot(png)
        self.failures = []
        lines = []
        for line in open(trace, encoding='utf-8').read().split('\n'):
            if lines and not re.match(r'\d+ \w+: ', line):
                lines[-1] += '\n' + line  # a text with a line break
            else:
                lines.append(line)
        rects, tree, taking = {}, None, False
        for line in lines:
            m = CREATE.search(line)
            if m:
                rects[m[1]] = tuple(int(v) for v in m.groups()[2:])
            if line.endswith(' host: snap ' + png):
                taking, tree = True, []
            elif taking and ' dump: windows:' in line:
                continue
            elif taking:
                m = DUMP.search(line)
                if not m:
                    if tree:
                        break  # the dump is over
                    continue
                depth = len(m[1]) // 2
                w = Window(m[2], rects[m[2]], int(m[3]), m[5], m[6].split(), depth)
                if depth == 1:
                    tree.append(w)
                else:
                    tree[-1].children.append(w)
        assert tree, f'no dump after the snap of {png}'
        self.tops = tree

    def top(self, text):
        for w in self.tops:
            if w.text.startswith(text):
                return w
        raise KeyError(f'no top-level window {text!r}')

    def active(self):
        return next(w for w in self.tops if 'active' in w.flags)

    def px(self, x, y):
        return self.shot.pixel(x, y).hex()

    def expect(self, x, y, colour, what):
        got = self.px(x, y)
        if got != colour:
            self.failures.append(f'{what}: pixel ({x},{y}) is {got}, expected {colour}')

    def expect_not(self, x, y, colour, what):
        if self.px(x, y) == colour:
            self.failures.append(f'{what}: pixel ({x},{y}) is {colour}')

    def colours(self, rect):
        l, t, r, b = rect
        return {self.px(x, y) for y in range(max(t, 0), min(b, self.shot.height))
                for x in range(max(l, 0), min(r, self.shot.width))}

    def caption(self, w, colour, what):
        """The caption band: below the frame's second black line, down to the black
        line above a white client area, all of it `colour`, and as tall as a caption."""
        l, t, r, b = w.rect
        x = r - 8  # right of a centred caption text, left of the frame
        column = [self.px(x, y) for y in range(t, t + 40)]
        lines = [i for i, c in enumerate(column) if c == BLACK]
        if len(lines) < 3:
            self.failures.append(f'{what}: no caption band in column {x} from row {t}: {column}')
            return
        band = column[lines[1] + 1:lines[2]]
        if len(band) < 15 or set(band) != {colour}:
            self.failures.append(f'{what}: caption band {band}, expected at least 15 rows of {colour}')
        if column[lines[2] + 1] != WHITE:
            self.failures.append(f'{what}: no white client below the caption (row {t + lines[2] + 1})')

    def surround(self, w, colour, what, beside=()):
        """Just outside each side of the window, and the screen's corners; points
        inside the windows `beside` are left out."""
        l, t, r, b = w.rect
        cx, cy = (l + r) // 2, (t + b) // 2
        for x, y in ((l - 3, cy), (r + 2, cy), (cx, t - 3), (cx, b + 2),
                     (0, 0), (self.shot.width - 1, self.shot.height - 1)):
            if not any(o.rect[0] <= x < o.rect[2] and o.rect[1] <= y < o.rect[3] for o in beside):
                self.expect(x, y, colour, what)

    def default_button(self, b, what):
        """The default push button's double black line on its left; another button has one."""
        l, t, r, bottom = b.rect
        y = (t + bottom) // 2
        self.expect(l, y, BLACK, what)
        self.expect(l + 1, y, BLACK, what)
        self.expect_not(l + 2, y, BLACK, what)

    def plain_button(self, b, what):
        l, t, r, bottom = b.rect
        y = (t + bottom) // 2
        self.expect(l, y, BLACK, what)
        self.expect_not(l + 1, y, BLACK, what)

    def text_grey(self, c, what, inset=(3, 3, 4, 4)):
        """Greyed text: dark grey inside the control and no black (inset past a button's edges)."""
        l, t, r, b = c.rect
        inner = self.colours((l + inset[0], t + inset[1], r - inset[2], b - inset[3]))
        if DARK_GREY not in inner or BLACK in inner:
            self.failures.append(f'{what}: {c.text!r} has colours {sorted(inner)}, expected grey text')

    def text_black(self, c, what, inset=(3, 3, 4, 4)):
        l, t, r, b = c.rect
        inner = self.colours((l + inset[0], t + inset[1], r - inset[2], b - inset[3]))
        if BLACK not in inner or DARK_GREY in inner:
            self.failures.append(f'{what}: {c.text!r} has colours {sorted(inner)}, expected black text')

    def done(self):
        for f in self.failures:
            print('FAIL:', f)
        sys.exit(1 if self.failures else 0)
PY

# look NAME RUN: runs the Python on standard input with `look` the snapshot
# NAME.png read against the trace of run RUN.
look() {
  local name=$1 run=$2
  { printf 'import sys\nsys.path[:0] = sys.argv[1:3]\nfrom look import *\nlook = Look(*sys.argv[3:5])\n'
    cat
    printf 'look.done()\n'
  } > "$WORK/$name.check.py"
  python3 "$WORK/$name.check.py" "$WORK" "$(dirname "$0")" "$WORK/$run.trace" "$SNAPS/$name.png" ||
    fail "$name snapshot (kept in $SNAPS/$name.png)"
}

# centre RUN ID: the centre of control ID of the active dialog after RUN's snap.
centre() {
  python3 - "$WORK" "$(dirname "$0")" "$WORK/$1.trace" "$SNAPS/$1.png" "$2" <<'PY'
import sys
sys.path[:0] = sys.argv[1:3]
from look import Look
l, t, r, b = Look(sys.argv[3], sys.argv[4]).active().child(int(sys.argv[5])).rect
print((l + r) // 2, (t + b) // 2)
PY
}

INI="$QMS_WINDIR/control.ini"

# The configure dialog on a fresh Windows folder.
run configure "wait 100
snap $SNAPS/configure.png
dump
key ESCAPE" /c
expect_status 1 "configure" configure
look configure configure <<'PY'
d = look.active()
look.caption(d, DARK_BLUE, 'active caption')
look.surround(d, GREY, 'desktop around the dialog')
order, ok, cancel = d.child(1007), d.child(1), d.child(2)
look.expect((order.rect[2] + ok.rect[0]) // 2, (ok.rect[1] + ok.rect[3]) // 2, WHITE, 'client area')
look.default_button(ok, 'OK is the default button')
look.plain_button(cancel, 'Cancel')
look.text_grey(d.child(109), 'the disabled set-password button')
look.text_black(d.child(108), 'the check box', inset=(0, 0, 0, 0))
look.text_black(d.child('●再生順'), 'the order label', inset=(0, 0, 0, 0))
PY
[ -e "$INI" ] && fail "Cancel wrote control.ini"
read -r box_x box_y < <(centre configure 108)
read -r set_x set_y < <(centre configure 109)

# The change-password dialog, set form: tick the box, press the button.
run setform "wait 100
click $box_x $box_y
click $set_x $set_y
wait 50
snap $SNAPS/change-password-set.png
dump
key ESCAPE
key ESCAPE" /c
expect_status 1 "set form" setform
expect_trace setform 'DialogBox 2000 owner' "the change-password dialog opened"
look change-password-set setform <<'PY'
d = look.active()
assert d.text == 'パスワードの設定', d.text
look.caption(d, DARK_BLUE, 'active caption')
configure = look.top('Quellmoor Saver')
look.caption(configure, WHITE, 'the configure dialog behind, inactive')
look.surround(d, GREY, 'desktop around the dialogs', beside=[configure])
look.surround(configure, GREY, 'desktop around the dialogs', beside=[d])
look.text_grey(d.child(100), 'the old-password label', inset=(0, 0, 0, 0))
look.text_black(d.child(101), 'the new-password label', inset=(0, 0, 0, 0))
look.text_grey(d.child(1), 'the disabled OK')
look.default_button(d.child(2), 'Cancel is the default button')
look.plain_button(d.child(1), 'OK')
look.text_black(d.child(109), 'the help button')
PY

# The change form: a stored password, protection on.
mkdir -p "$QMS_WINDIR"
printf '[Screen Saver]\r\nパスワード=kH+&F\r\n[ScreenSaver.QuellMoor Movie]\r\nPWProtected=1\r\n' |
  iconv -f UTF-8 -t CP932 > "$INI"
before=$(md5sum < "$INI")
run changeform "wait 100
click $set_x $set_y
wait 50
snap $SNAPS/change-password-change.png
dump
key ESCAPE
key ESCAPE" /c
expect_status 1 "change form" changeform
look change-password-change changeform <<'PY'
d = look.active()
assert d.text == 'パスワードの設定', d.text
assert 'focus' in d.child(104).flags, 'the focus starts on the old-password field'
look.caption(d, DARK_BLUE, 'active caption')
look.text_black(d.child(100), 'the old-password label', inset=(0, 0, 0, 0))
look.text_grey(d.child(101), 'the new-password label', inset=(0, 0, 0, 0))
look.text_grey(d.child(102), 'the retype label', inset=(0, 0, 0, 0))
look.default_button(d.child(1), 'OK is the default button')
look.text_black(d.child(1), 'OK is enabled')
look.plain_button(d.child(2), 'Cancel')
PY
[ "$(md5sum < "$INI")" = "$before" ] || fail "cancelling both dialogs changed control.ini"

# Over a protected saver: the password-entry dialog, then a wrong password's notice.
run saver "wait 100
key SPACE
wait 50
snap $SNAPS/password-entry.png
dump
type nope
key RETURN
wait 50
snap $SNAPS/invalid-password.png
dump
key RETURN
wait 50" /s
expect_status 124 "saver after a wrong password" saver
expect_no_trace saver 'nope' "the typed password"
look password-entry saver <<'PY'
d = look.active()
assert d.text == 'QuellMoor Movie', d.text
# The dialog centres itself on the screen after it is made.
l, t, r, b = d.rect
d.moved_to(look.shot.width // 2 - (r - l) // 2, look.shot.height // 2 - (b - t) // 2)
look.caption(d, DARK_BLUE, 'active caption')
look.surround(d, BLACK, 'the saver around the dialog')
ok = d.child(1)
look.default_button(ok, 'OK is the default button')
look.plain_button(d.child(2), 'Cancel')
look.expect((ok.rect[2] + d.child(2).rect[0]) // 2, (ok.rect[1] + ok.rect[3]) // 2, WHITE, 'client area')
il, it = d.child(108).rect[:2]
if 'ffff00' not in look.colours((il, it, il + 32, it + 32)):
    look.failures.append('no yellow of the exclamation icon in the icon static')
PY
look invalid-password saver <<'PY'
n = look.active()
assert n.text == 'QuellMoor Movie' and 'default' in n.child(1).flags, n.text
entry = next(w for w in look.tops if w is not n and w.text == 'QuellMoor Movie')
l, t, r, b = entry.rect
entry.moved_to(look.shot.width // 2 - (r - l) // 2, look.shot.height // 2 - (b - t) // 2)
look.caption(n, DARK_BLUE, 'the notice, active')
look.caption(entry, WHITE, 'the entry dialog behind, inactive')
look.surround(entry, BLACK, 'the saver around the dialogs')
look.default_button(n.child(1), 'the notice\'s OK')
il, it = n.child(108).rect[:2]
icon = look.colours((il, it, il + 32, it + 32))
if 'ff0000' not in icon or WHITE not in icon:
    look.failures.append(f'the hand icon: colours {sorted(icon)}, expected its red and white')
look.text_black(n.child('パスワードが正しく'), 'the notice text', inset=(0, 0, 0, 0))
PY
[ "$(md5sum < "$INI")" = "$before" ] || fail "the saver changed control.ini"

finish
