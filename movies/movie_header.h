// SPDX-License-Identifier: GPL-3.0-or-later
// The QuickTime movie header (moov/mvhd): the movie's own time scale,
// duration and preferred volume, which libavformat does not hand out.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "win/kernel/drive_file.h"

namespace qms::movies {

struct MovieHeader {
    uint32_t timeScale = 0;            // units per second; may be 0 in a bad file
    uint32_t duration = 0;             // in timeScale units (64-bit durations clamped)
    int16_t preferredVolume = 0x0100;  // 8.8 fixed point, 0x0100 = full
};

// Walks the file's top-level atoms to moov and its mvhd; nullopt when the
// file has no readable movie header. Never reads more than a few hundred
// bytes of headers, however the atoms are sized.
std::optional<MovieHeader> readMovieHeader(const std::string& path);
using qms::win::kernel::DriveFile;
std::optional<MovieHeader> readMovieHeader(DriveFile& file);

}  // namespace qms::movies
