// SPDX-License-Identifier: GPL-3.0-or-later
// Where the settings live: the user's Windows folder and the system-wide
// folders that stand in for it. The callers read the environment and hand
// its values in, so that the program and its tools agree.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qms::win::kernel {

// The Windows folder: `qmsWindir` when set, else `xdgConfigHome`/qmsmov,
// else `home`/.config/qmsmov; nullopt when all three are empty.
std::optional<std::string> windowsFolderFrom(std::string_view qmsWindir, std::string_view xdgConfigHome,
                                             std::string_view home);

// The system-wide settings folders, most important first: DIR/qmsmov for
// each absolute DIR of the colon-separated `xdgConfigDirs` (relative ones
// are skipped, as the XDG base directory rules say), /etc/xdg/qmsmov when
// it names none.
std::vector<std::string> systemFoldersFrom(std::string_view xdgConfigDirs);

}  // namespace qms::win::kernel
