# SPDX-License-Identifier: GPL-3.0-or-later
"""Snapshots against the reference pictures in tests/data/golden, pixel for pixel.

    golden.py check|update SHOTS REFERENCES OUT DRAWN-WITH

SHOTS holds this run's snapshots, REFERENCES the committed ones, OUT (in the
build folder) gets the actual picture and a difference picture of each that
differs. DRAWN-WITH names the font file (and its SHA-256) and the
rasteriser's packages; the references record theirs in drawn-with.txt, so
that a mismatch can say when the font or the rasteriser is what changed.
`check` fails on any difference; `update` makes the references this run's
pictures and says which changed.
"""
import os
import shutil
import sys

from png import Snapshot, write_png

RED = b'\xff\x00\x00'


def difference(ref, shot):
    """The changed pixels and the difference picture: unchanged pixels are
    the reference faded towards white, changed ones red."""
    changed, rows = [], []
    for y, (a, b) in enumerate(zip(ref.rows, shot.rows)):
        if a == b:
            rows.append(bytes((v + 3 * 255) // 4 for v in a))
            continue
        row = bytearray()
        for x in range(ref.width):
            p, q = a[3 * x:3 * x + 3], b[3 * x:3 * x + 3]
            if p != q:
                changed.append((x, y))
                row += RED
            else:
                row += bytes((v + 3 * 255) // 4 for v in p)
        rows.append(bytes(row))
    return changed, rows


def compare(name, ref_path, shot_path, out):
    """None when the pictures are the same, else what differs (the actual and
    difference pictures written to OUT)."""
    if open(ref_path, 'rb').read() == open(shot_path, 'rb').read():
        return None  # the snapshot writer gives the same pixels the same bytes
    ref, shot = Snapshot(ref_path), Snapshot(shot_path)
    actual = os.path.join(out, name + '.png')
    if (ref.width, ref.height) != (shot.width, shot.height):
        shutil.copyfile(shot_path, actual)
        return f'{shot.width}x{shot.height}, the reference is {ref.width}x{ref.height}; actual picture {actual}'
    changed, rows = difference(ref, shot)
    if not changed:
        return None
    shutil.copyfile(shot_path, actual)
    diff = os.path.join(out, name + '.diff.png')
    write_png(diff, ref.width, ref.height, rows)
    xs, ys = [x for x, _ in changed], [y for _, y in changed]
    return (f'{len(changed)} pixels differ, within ({min(xs)},{min(ys)})-({max(xs)},{max(ys)}); '
            f'actual picture {actual}, difference (changed pixels red) {diff}')


def main(mode, shots, refs, out, drawn_with):
    os.makedirs(out, exist_ok=True)
    for f in os.listdir(out):
        os.remove(os.path.join(out, f))
    made = {f[:-4] for f in os.listdir(shots) if f.endswith('.png')}
    kept = {f[:-4] for f in os.listdir(refs) if f.endswith('.png')} if os.path.isdir(refs) else set()
    record = os.path.join(refs, 'drawn-with.txt')
    ref_drawn = open(record).read().strip() if os.path.exists(record) else '(none recorded)'
    failures = []
    for name in sorted(made | kept):
        ref, shot = os.path.join(refs, name + '.png'), os.path.join(shots, name + '.png')
        if name not in made:
            failures.append((name, 'no longer made', 'removed'))
        elif name not in kept:
            failures.append((name, 'no reference picture', 'new'))
        else:
            what = compare(name, ref, shot, out)
            if what:
                failures.append((name, what, 'changed: ' + what))
    if mode == 'update':
        os.makedirs(refs, exist_ok=True)
        for name, _, change in failures:
            ref = os.path.join(refs, name + '.png')
            if change == 'removed':
                os.remove(ref)
            else:
                shutil.copyfile(os.path.join(shots, name + '.png'), ref)
            print(f'{name}: {change}')
        with open(record, 'w') as f:
            f.write(drawn_with + '\n')
        print(f'{len(failures)} of {len(made | kept)} reference pictures changed in {refs}')
        return 0
    for name, what, _ in failures:
        print(f'FAIL: {name}: {what}')
    if failures and ref_drawn != drawn_with:
        print(f'note: the references were drawn with {ref_drawn}, this run with {drawn_with}; '
              'if that is all that changed, `make golden` makes them again')
    if failures:
        print('`make golden` makes the references this build\'s pictures, on purpose')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(*sys.argv[1:6]))
