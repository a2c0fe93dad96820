// SPDX-License-Identifier: GPL-3.0-or-later
// Mount detection: without drives.ini, mounted optical discs (iso9660 and
// udf file systems in /proc/self/mounts) get the letters D: onwards as
// CD-ROM drives. The mounts are read only when the drive map is built.
#include <fstream>
#include <sstream>

#include "win/kernel/drive_map.h"
#include "win/kernel/drives.h"

namespace qms::win::kernel {

std::vector<std::string> opticalMountPoints(std::string_view mountsText) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < mountsText.size()) {
        size_t nl = mountsText.find('\n', pos);
        std::string_view line =
            mountsText.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? mountsText.size() : nl + 1;
        std::vector<std::string_view> fields;
        size_t i = 0;
        while (i < line.size() && fields.size() < 3) {
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
            size_t b = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
            if (i > b) fields.push_back(line.substr(b, i - b));
        }
        if (fields.size() < 3 || (fields[2] != "iso9660" && fields[2] != "udf")) continue;
        std::string mount;
        std::string_view m = fields[1];
        for (size_t k = 0; k < m.size(); ++k) {
            if (m[k] == '\\' && k + 3 < m.size() && m[k + 1] >= '0' && m[k + 1] <= '3' && m[k + 2] >= '0' &&
                m[k + 2] <= '7' && m[k + 3] >= '0' && m[k + 3] <= '7') {
                mount += char((m[k + 1] - '0') * 64 + (m[k + 2] - '0') * 8 + (m[k + 3] - '0'));
                k += 3;
            } else {
                mount += m[k];
            }
        }
        if (!mount.empty() && mount[0] == '/') out.push_back(std::move(mount));
    }
    return out;
}

void detectOpticalDrives(Drives& drives) {
    // If the file cannot be opened, the text stays empty and no drive is set.
    std::ifstream in("/proc/self/mounts", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    size_t index = 3;  // D:
    for (const std::string& mount : opticalMountPoints(s.str())) {
        // Discs beyond the last letter get none.
        if (index >= drives.size()) break;
        drives[index].type = kCdromType;
        drives[index].folder = mount;
        ++index;
    }
}

}  // namespace qms::win::kernel
