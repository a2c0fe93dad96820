#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The host contract's cases against the layer-shell host, on this
# compositor, with the tests' keyboard and pointer, and what it leaves of SDL.
set -euo pipefail
exec "${QMS_BINARY_DIR:?}/tests/qms_host_tests" --gtest_filter="${QMS_CONTRACT_FILTER:-HostContract/Wayland.*:WaylandHost.*}"
