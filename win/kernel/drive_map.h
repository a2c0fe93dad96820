// SPDX-License-Identifier: GPL-3.0-or-later
// The drive map of a context, shared by the kernel's drive files: drives.ini
// (drives_ini.cpp), mounted discs (mounts.cpp), the map itself and the drive
// calls (drive_map.cpp), path resolution (dos_path.cpp) and OpenFile
// (open_file.cpp). Not for use outside win/kernel.
#pragma once
#include <sys/types.h>

#include <array>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "win/kernel/cp932.h"
#include "win/kernel/drive_file.h"
#include "win/kernel/kernel16.h"
#include "win/kernel/videos_drive.h"

namespace qms::win::kernel {

// What GetDriveType reports for a CD-ROM drive: the saver's walk expects a
// CD-ROM drive to be a remote one, as it was under Windows 3.1.
inline constexpr UINT kCdromType = DRIVE_REMOTE;

struct Drive {
    UINT type = 0;                             // 0: the letter does not exist
    std::string folder;                        // host folder, empty when none
    std::shared_ptr<DiscImage> image;          // or the disc image that stands for the drive
    std::shared_ptr<const VideosDisc> videos;  // or the disc made of a folder of movies
};

using Drives = std::array<Drive, 26>;

struct DriveState {
    bool built = false;
    bool iniPresent = false;
    ino_t iniIno = 0;
    off_t iniSize = 0;
    timespec iniMtime{};
    Drives drives{};
    UINT errorMode = 0;
};

// The index of drive `letter` (A: 0); the letter must be an ASCII letter.
inline size_t driveIndex(char letter) { return size_t(cp932::upperAscii(static_cast<unsigned char>(letter)) - 'A'); }

// The map of the current context, built again when drives.ini has changed.
DriveState& driveMap();

// A mistake of the user's drive set-up: on the `drive` trace and standard error.
void warnText(const std::string& text);

// The drives that drives.ini (its bytes, without a byte-order mark) gives.
void parseDrivesIni(const std::string& bytes, Drives& drives);

// Mounted iso9660 and udf file systems as CD-ROM drives from D: on.
void detectOpticalDrives(Drives& drives);

// The entry of host folder `dir` that `component` (CP932) stands for.
struct DirEntry {
    std::string name;
    bool symlink = false;
};
std::optional<DirEntry> matchEntry(const std::string& dir, const std::string& component);

}  // namespace qms::win::kernel
