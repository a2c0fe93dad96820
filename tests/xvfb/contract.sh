#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The host contract's cases against the SDL host, on this X server, with
# xdotool's keyboard and pointer.
set -euo pipefail
QMS_XINPUT=$(command -v xdotool) || { echo "FAIL: xdotool is not installed (tools/setup.sh installs it)"; exit 1; }
export QMS_XINPUT
exec "${QMS_BINARY_DIR:?}/tests/qms_host_tests" --gtest_filter="${QMS_CONTRACT_FILTER:-HostContract/Sdl.*}"
