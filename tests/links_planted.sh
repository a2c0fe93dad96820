#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The layers' link checks (cmake/layers.cmake) against calls they must
# refuse. Each call is planted in a scratch copy of the tree as a new file of
# the calling layer, with the callee declared on the spot so that no include
# shows it; building that layer's link check must then fail, naming the
# callee. The copy as it is builds them all, and a call down, declared the
# same way, links.
set -euo pipefail
SRC=${1:?usage: $0 path/to/source-tree}
SCRATCH=$(mktemp -d)
trap 'rm -rf "$SCRATCH"' EXIT
TREE=$SCRATCH/tree BUILD=$SCRATCH/build
mkdir "$TREE"
(cd "$SRC" && cp -r CMakeLists.txt cmake app res saver scrnsave movies win host tools "$TREE/")
# Unoptimised, without debugging data or sanitizers: only whether it links counts.
cmake -S "$TREE" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 \
  -DQMS_TESTS=OFF >/dev/null
JOBS=${QMS_LINK_CHECK_JOBS:-4}
FAILED=0

# folder|its library|the planted code|what the link must be refused for ("" when it must link)
PLANTS='
win/kernel|qms_win_kernel|unsigned short GetFocus(); unsigned short planted() { return GetFocus(); }|GetFocus()
win/gdi|qms_win_gdi|int SendMessage(unsigned short, unsigned short, unsigned short, int); int planted() { return SendMessage(0, 0, 0, 0); }|SendMessage(
win/user|qms_win_user|int WinHelp(unsigned short, const char*, unsigned short, unsigned int); int planted() { return WinHelp(0, "", 0, 0); }|WinHelp(
win/user|qms_win_user|namespace qms::host { int virtualKeyOf(std::string_view); } int planted() { return qms::host::virtualKeyOf("TAB"); }|qms::host::virtualKeyOf(
host|qms_host|namespace qms::win { class Context; Context& ctx(); } void* planted() { return &qms::win::ctx(); }|qms::win::ctx()
movies|qms_movies|void GetIniSettings(); void planted() { GetIniSettings(); }|GetIniSettings()
win/user|qms_win_user|unsigned int GetTickCount(); unsigned int planted() { return GetTickCount(); }|
'
# The checks of the planting layers, and the libraries of every callee: all
# of the program's layers but the real hosts.
targets="$(awk -F'|' 'NF { print $2 "_links" }' <<<"$PLANTS" | sort -u) qms_app_links qms_host_headless"
# shellcheck disable=SC2086
if ! out=$(cmake --build "$BUILD" -j "$JOBS" --target $targets 2>&1); then
  echo "FAIL: the layers' link checks fail on the tree itself:" >&2
  echo "$out" | grep -E 'undefined reference|error' | head -20 >&2
  exit 1
fi
DEFINED=$(find "$BUILD" -name '*.a' -exec nm -C --defined-only {} + 2>/dev/null | grep -E ' [TB] ')

while IFS='|' read -r folder target code refused; do
  [ -n "$folder" ] || continue
  lists=$TREE/$folder/CMakeLists.txt
  cp "$lists" "$SCRATCH/lists"
  # A refused callee must be real, or its refusal would prove nothing.
  if [ -n "$refused" ] && ! grep -qF " $refused" <<<"$DEFINED"; then
    echo "FAIL: no layer defines $refused" >&2; FAILED=1; continue
  fi
  printf '// planted\n#include <string_view>\n%s\n' "$code" >"$TREE/$folder/planted.cpp"
  echo "target_sources($target PRIVATE planted.cpp)" >>"$lists"
  if out=$(cmake --build "$BUILD" -j "$JOBS" --target "${target}_links" 2>&1); then
    if [ -n "$refused" ]; then
      echo "FAIL: $folder calling $refused linked" >&2; FAILED=1
    else
      echo "ok: $folder: $code links"
    fi
  elif [ -z "$refused" ]; then
    echo "FAIL: $folder: $code did not link:" >&2; echo "$out" | tail -20 >&2; FAILED=1
  elif ! line=$(grep -F "undefined reference to \`$refused" <<<"$out" | head -1) ||
       ! grep -q "planted" <<<"$out"; then
    echo "FAIL: $folder calling $refused failed for another reason:" >&2; echo "$out" | tail -20 >&2; FAILED=1
  else
    echo "ok: $folder: $line"
  fi
  mv "$SCRATCH/lists" "$lists"
  rm "$TREE/$folder/planted.cpp"
done <<<"$PLANTS"
exit $FAILED
