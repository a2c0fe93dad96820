# SPDX-License-Identifier: GPL-3.0-or-later
# The user a test compositor runs as (sourced, not run). Compositors refuse
# to run as root, so as root they run as a system user of the tests' own,
# made here the first time: leaves in $runas the command prefix that runs a
# program as that user (empty when not root), or skips (77) where the user
# cannot be made. Needs skip() from the runner.
runas=()
if [ "$(id -u)" -eq 0 ]; then
  id qmswl >/dev/null 2>&1 ||
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin qmswl ||
    skip "cannot make the compositor's user qmswl"
  runas=(runuser -u qmswl --)
fi
