// SPDX-License-Identifier: GPL-3.0-or-later
#include "win/kernel/settings_folders.h"

namespace qms::win::kernel {

std::optional<std::string> windowsFolderFrom(std::string_view qmsWindir, std::string_view xdgConfigHome,
                                             std::string_view home) {
    if (!qmsWindir.empty()) return std::string(qmsWindir);
    if (!xdgConfigHome.empty()) return std::string(xdgConfigHome) + "/qmsmov";
    if (!home.empty()) return std::string(home) + "/.config/qmsmov";
    return std::nullopt;
}

std::vector<std::string> systemFoldersFrom(std::string_view xdgConfigDirs) {
    std::vector<std::string> folders;
    size_t start = 0;
    while (start <= xdgConfigDirs.size()) {
        size_t colon = xdgConfigDirs.find(':', start);
        if (colon == std::string_view::npos) colon = xdgConfigDirs.size();
        std::string_view dir = xdgConfigDirs.substr(start, colon - start);
        while (dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);
        if (!dir.empty() && dir[0] == '/') folders.push_back(std::string(dir == "/" ? "" : dir) + "/qmsmov");
        start = colon + 1;
    }
    if (folders.empty()) folders.push_back("/etc/xdg/qmsmov");
    return folders;
}

}  // namespace qms::win::kernel
