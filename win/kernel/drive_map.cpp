// SPDX-License-Identifier: GPL-3.0-or-later
// The drive map of a context and the drive calls of the kernel.
//
// The map comes from drives.ini in the Windows folder (drives_ini.cpp) or,
// without it, from the mounted discs (mounts.cpp). It is built at the first
// drive call of a context and built again whenever drives.ini appears,
// disappears or changes (its inode, size or modification time).
#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "win/context.h"
#include "win/kernel/drive_map.h"
#include "win/kernel/drives.h"
#include "win/kernel/profile_files.h"
#include "win/kernel/profile_text.h"
#include "win/kernel/windows_folder.h"

namespace qms::win::kernel {

namespace {

bool holdsMovieFiles(const std::string& dir) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return false;
    bool found = false;
    while (dirent* e = ::readdir(d)) {
        std::string_view n(e->d_name);
        if (n.size() > 4 && cp932::endsWithNoCase(n, ".MOV")) {
            found = true;
            break;
        }
    }
    ::closedir(d);
    return found;
}

// A searched drive that holds movies (in its root or in MOVIE) but no
// catalogue is almost surely a copy of the disc that lost its QMMV.SD, and
// the saver would pass it by without a word.
void warnOfMoviesWithoutCatalogue(const Drives& drives) {
    for (size_t i = 0; i < drives.size(); ++i) {
        const Drive& d = drives[i];
        if (d.type < DRIVE_FIXED || d.folder.empty() || matchEntry(d.folder, "QMMV.SD")) continue;
        auto movies = matchEntry(d.folder, "MOVIE");
        if (!holdsMovieFiles(d.folder) && !(movies && holdsMovieFiles(d.folder + "/" + movies->name))) continue;
        warnText(std::string("drive ") + char('A' + i) + ": (" + traceQuoted(d.folder) +
                 ") holds movie files but no catalogue QMMV.SD, so it is not taken for the movie disc");
    }
}

// The map for the trace: " E=4,/media/disc F=4,image /x.iso", or " none".
std::string describe(const Drives& drives) {
    std::string map;
    for (size_t i = 0; i < drives.size(); ++i) {
        if (!drives[i].type) continue;
        map += ' ';
        map += char('A' + i);
        map += "=" + std::to_string(drives[i].type);
        if (!drives[i].folder.empty()) map += "," + traceEscaped(drives[i].folder);
        if (drives[i].image) map += ",image " + traceEscaped(drives[i].image->path());
        if (drives[i].videos) map += ",videos " + traceEscaped(drives[i].videos->folder());
    }
    return map.empty() ? " none" : map;
}

}  // namespace

void warnText(const std::string& text) {
    ctx().trace().write("drive", text);
    std::fprintf(stderr, "qmsmov: %s\n", text.c_str());
}

DriveState& driveMap() {
    DriveState& st = ctx().state<DriveState>();
    std::string iniPath = windowsFileToRead("drives.ini");
    struct stat sb;
    bool present = ::stat(iniPath.c_str(), &sb) == 0 && S_ISREG(sb.st_mode);
    if (st.built && present == st.iniPresent &&
        (!present || (sb.st_ino == st.iniIno && sb.st_size == st.iniSize && sb.st_mtim.tv_sec == st.iniMtime.tv_sec &&
                      sb.st_mtim.tv_nsec == st.iniMtime.tv_nsec)))
        return st;
    st.drives = {};
    st.built = true;
    st.iniPresent = present;
    if (present) {
        st.iniIno = sb.st_ino;
        st.iniSize = sb.st_size;
        st.iniMtime = sb.st_mtim;
        if (auto bytes = readProfileBytes(iniPath)) {
            // UTF-8 by design, so a byte-order mark that an editor put there
            // is no part of the first line.
            if (hasUtf8Bom(*bytes)) bytes->erase(0, 3);
            parseDrivesIni(*bytes, st.drives);
        } else {
            warnText(std::string("drives.ini cannot be read (") + std::strerror(bytes.error()) +
                     "): no drive letters");
        }
    } else {
        detectOpticalDrives(st.drives);
    }
    warnOfMoviesWithoutCatalogue(st.drives);
    if (ctx().trace().enabled("drive"))
        ctx().trace().printf("drive", "drive map from %s:%s", present ? "drives.ini" : "mounted discs",
                             describe(st.drives).c_str());
    return st;
}

std::unique_ptr<DriveFile> openDriveFile(std::string_view dosPath, std::string* why) {
    if (!hasDriveLetter(dosPath)) return nullptr;
    const Drive& d = driveMap().drives[driveIndex(dosPath[0])];
    if (!d.type) return nullptr;
    if (d.image) return d.image->openFile(dosPath.substr(2), why);
    if (d.videos) return d.videos->openFile(dosPath.substr(2));
    auto host = resolveDosPath(dosPath);
    return host ? openHostFile(*host) : nullptr;
}

}  // namespace qms::win::kernel

using namespace qms::win::kernel;
using qms::win::ctx;

UINT GetDriveType(INT drive) {
    UINT type = 0;
    if (drive >= 0 && drive < 26) type = driveMap().drives[size_t(drive)].type;
    if (ctx().trace().enabled("drive")) {
        if (drive >= 0 && drive < 26)
            ctx().trace().printf("drive", "GetDriveType(%d) %c: = %u", int(drive), 'A' + drive, unsigned(type));
        else
            ctx().trace().printf("drive", "GetDriveType(%d) = %u", int(drive), unsigned(type));
    }
    return type;
}

UINT SetErrorMode(UINT mode) {
    DriveState& st = ctx().state<DriveState>();
    UINT previous = st.errorMode;
    st.errorMode = mode;
    ctx().trace().printf("drive", "SetErrorMode(0x%04X) = 0x%04X", unsigned(mode), unsigned(previous));
    return previous;
}
