#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian 12 packages the build, the demo and the tests need.
# Run as root on a fresh machine; does nothing when everything is present.
set -euo pipefail
packages=(
  g++ cmake ninja-build make pkg-config
  libsdl2-dev libsdl2-ttf-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  fonts-ipafont-gothic fontconfig
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool x11-apps
  # Real-window tests: setxkbmap (a German layout), xmessage, xwininfo,
  # xprop and xkill (another program's window, window geometry, a closed
  # connection), twm (a window manager that frames windows and knows no
  # EWMH), openbox (one that keeps EWMH and has key chords of its own).
  x11-xkb-utils x11-utils twm openbox
  x11-xserver-utils  # xrandr: monitors made on one output
  # The real host asks the X server which window manager runs, and where the
  # monitors are (RandR monitors, or Xinerama heads: SDL lists outputs, not
  # monitors); it shapes the dialogs' window round the dialogs (the Shape
  # extension, Xext).
  libx11-dev libxinerama-dev libxext-dev libxrandr-dev
  # Real-window tests as a daemon's saver: the server's idle time (libxss1),
  # the processes left behind (pgrep), the README's xsecurelock lines run
  # with the real locker.
  libxss1 procps xsecurelock
  # The host contract test sees the X server's pointer picture (XFixes).
  libxfixes-dev
  # The Wayland host: the compositor's client library, its protocol
  # compiler and the standard protocols, keymaps. Its tests run a headless
  # compositor (sway), take pictures of its outputs (grim) and start the
  # saver from the idle daemon of the README's recipe (swayidle).
  libwayland-dev wayland-protocols libxkbcommon-dev
  sway grim swayidle
  # The SDL host's Wayland tests on a compositor without layers: headless
  # mutter in a D-Bus session of its own (dbus-run-session), its pointer
  # through its remote-desktop interface (GIO).
  mutter dbus-daemon libglib2.0-dev
  weston  # nested in the headless sway, the same host again, with the rig's input
  ffmpeg time
  libfontconfig-dev libpng-dev
  clang libclang-rt-14-dev
  clang-format-14  # tools/format_check.sh: the modern layers laid out as .clang-format says
  valgrind  # make check runs the release program under memcheck (the scaler is not instrumented)
  # The disc image tests make their images with genisoimage.
  genisoimage
  man-db bsdextrautils  # the install test renders the manual page (man -l, col)
  appstream  # the install test validates the AppStream file (appstreamcli)
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "setup: missing packages: ${missing[*]}" >&2
  echo "setup: run 'make setup' as root (or install them with apt-get) and try again" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
