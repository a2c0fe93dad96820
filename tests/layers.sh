#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Which layer may include which, as the table in docs/architecture.md says:
# a file may include the headers of its own folder, the system's headers, and
# what its folder's row below allows; anything else fails, naming the file and
# line. A folder without a row fails too, so a new room gets one.
set -euo pipefail
SRC=${1:?usage: $0 path/to/source-tree}
cd "$SRC"

# folder: allowed entries. "dir/" allows the headers directly in dir, "dir/**"
# everything under it, a path one header, "@name" an outside library;
# "!path" refuses one header that an entry (or the folder itself) would allow.
# A row for one file stands for its folder's row for that file.
# The layers under the application take the Windows declarations module by
# module (win/kernel/kernel16.h, win/user/user16.h, ...), never all of them
# at once through win/win16.h.
ALLOW='
app:          **
scrnsave:     win/win16.h win/dos.h res/
saver:        win/win16.h win/dos.h res/ scrnsave/ movies/toolbox.h
res:          win/win16.h win/kernel/resources.h win/kernel/language.h win/user/dialog.h win/gdi/icons.h
win:          host/host.h host/expected.h !win/win16.h
win/win16.h:  win/kernel/kernel16.h win/gdi/gdi16.h win/user/user16.h win/mmsystem/mmsystem16.h
              win/winnls/winnls16.h win/help/help16.h
win/kernel:   win/ !win/win16.h host/expected.h
win/user:     win/ !win/win16.h win/kernel/ win/gdi/ host/host.h host/keys.h host/ticks.h
win/gdi:      win/ !win/win16.h win/kernel/ host/expected.h host/framebuffer.h host/ttf/face.h @fontconfig
win/mmsystem: win/ !win/win16.h win/kernel/ win/user/ win/gdi/
win/winnls:   win/ !win/win16.h win/kernel/ win/user/ win/gdi/
win/help:     win/ !win/win16.h win/kernel/ win/user/ win/gdi/
win/pen:      win/ !win/win16.h win/kernel/ win/user/ win/gdi/
movies:       win/** host/framebuffer.h host/ticks.h @ffmpeg
host:         @png
host/headless: host/
host/null:    host/
host/ttf:     host/expected.h @SDL
host/sdl:     host/ @SDL @X11 @wayland
host/wayland: host/ host/sdl/sdl_audio.h @wayland @xkbcommon
host/real:    host/ host/sdl/ host/wayland/
'

find app res saver scrnsave movies win host -type f \( -name '*.cpp' -o -name '*.h' \) | sort |
  xargs grep -nHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' |
  awk -v allow="$ALLOW" '
    BEGIN {
      n = split(allow, lines, "\n")
      for (i = 1; i <= n; i++) {
        if (split(lines[i], w, /[ \t]+/) < 1) continue
        if (w[1] != "") { key = w[1]; sub(/:$/, "", key); rows[key] = "" }
        else if (key == "") continue  # an indented line goes on with the row above
        for (j = 2; j in w; j++) if (w[j] != "") rows[key] = rows[key] " " w[j]
      }
    }
    # the outside library a header belongs to, "" for a project header, "system" otherwise
    function library(h, angle) {
      if (h ~ /^SDL/) return "SDL"
      if (h ~ /^lib(avformat|avcodec|avutil|swscale|swresample|avfilter|avdevice)\//) return "ffmpeg"
      if (h ~ /^png\.h$/) return "png"
      if (h ~ /^X11\//) return "X11"
      if (h ~ /^fontconfig\//) return "fontconfig"
      if (h ~ /^xkbcommon\//) return "xkbcommon"
      if (h ~ /^wayland-/ || h ~ /-client-protocol\.h$/) return "wayland"
      if (h ~ /^(app|res|saver|scrnsave|movies|win|host|tools)\//) return ""
      return angle ? "system" : ""
    }
    function dir(p) { return p ~ /\// ? substr(p, 1, match(p, /\/[^\/]*$/) - 1) : "" }
    function allowed(folder, row, h, lib,   list, k, e) {
      if (lib == "system") return 1
      split(rows[row], list, " ")
      for (k in list) if (list[k] == "!" h) return 0
      if (lib == "" && dir(h) == folder) return 1
      for (k in list) {
        e = list[k]
        if (e ~ /^!/) continue
        if (e == "**") return 1
        if (lib != "") { if (e == "@" lib) return 1; continue }
        if (e ~ /\/\*\*$/ && index(h, substr(e, 1, length(e) - 2)) == 1) return 1
        if (e ~ /\/$/ && dir(h) "/" == e) return 1
        if (e == h) return 1
      }
      return 0
    }
    {
      file = $0; sub(/:.*/, "", file)
      rest = substr($0, length(file) + 2); line = rest; sub(/:.*/, "", line)
      text = substr(rest, length(line) + 2)
      if (!match(text, /[<"][^>"]+[>"]/)) next
      h = substr(text, RSTART + 1, RLENGTH - 2); angle = substr(text, RSTART, 1) == "<"
      folder = dir(file)
      if (!(folder in rows)) { bad[file] = folder; next }
      if (!allowed(folder, file in rows ? file : folder, h, library(h, angle)))
        { print "FAIL: " file ":" line ": " folder "/ may not include " h > "/dev/stderr"; failed = 1 }
    }
    END {
      for (f in bad) { print "FAIL: " f ": " bad[f] "/ has no row in the layer table" > "/dev/stderr"; failed = 1 }
      exit failed
    }'
