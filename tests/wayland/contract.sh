#!/usr/bin/env bash
# The host contract's cases against the layer-shell host, on this
# compositor, with the tests' keyboard and pointer.
set -euo pipefail
exec "${QMS_BINARY_DIR:?}/tests/qms_host_tests" --gtest_filter="${QMS_CONTRACT_FILTER:-HostContract/Wayland.*}"
