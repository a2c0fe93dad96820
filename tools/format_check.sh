#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The layout check of the modern layers' C++ files (win/, movies/, host/,
# app/, tools/, tests/, bench/, fuzz/) against .clang-format: names each
# file that clang-format 14 would change, with how many of its lines, and
# fails when there is one. The application's folders keep their own layout
# and are not looked at.
# usage: tools/format_check.sh [--fix] [SOURCE-TREE]
#   --fix  lays the named files out as clang-format says, in place
set -euo pipefail
fix=0
if [ "${1:-}" = --fix ]; then
  fix=1
  shift
fi
cd "${1:-$(dirname "$0")/..}"
folders=(win movies host app tools tests bench fuzz)

# Another clang-format version lays the same file out differently.
format=
for candidate in clang-format-14 clang-format; do
  if command -v "$candidate" >/dev/null && "$candidate" --version | grep -q 'version 14\.'; then
    format=$candidate
    break
  fi
done
[ -n "$format" ] || { echo "format_check: clang-format 14 is missing (make setup installs it)" >&2; exit 1; }

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- "${folders[@]}" | grep -E '\.(cpp|h)$')
else
  mapfile -t files < <(find "${folders[@]}" -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
fi

unformatted=0
lines=0
for f in "${files[@]}"; do
  n=$("$format" --style=file "$f" | diff -U0 "$f" - | grep -c '^-[^-]' || true)
  # A change of white space alone at a line's end shows in diff as "-" too;
  # cmp says whether anything at all would change.
  if [ "$n" -gt 0 ] || ! "$format" --style=file "$f" | cmp -s - "$f"; then
    echo "$f: $n lines not laid out as .clang-format says"
    unformatted=$((unformatted + 1))
    lines=$((lines + n))
    [ "$fix" -eq 0 ] || "$format" --style=file -i "$f"
  fi
done
if [ "$unformatted" -eq 0 ]; then
  exit 0
fi
if [ "$fix" -eq 1 ]; then
  echo "format_check: laid out $unformatted files anew ($lines lines changed)"
  exit 0
fi
echo "format_check: $unformatted of ${#files[@]} files ($lines lines) differ; tools/format_check.sh --fix lays them out" >&2
exit 1
