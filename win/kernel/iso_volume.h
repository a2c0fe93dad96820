// SPDX-License-Identifier: GPL-3.0-or-later
// The file system of an ISO 9660 data disc, read by our own small reader:
// the volume descriptors, the folders of the primary volume with their Rock
// Ridge names (NM entries, continuation areas followed), or the folders of a
// Joliet volume with its UCS-2 names. Every length on the disc is checked
// against the bytes it was read from before anything is read through it: a
// damaged record costs the rest of its sector's list, a damaged system-use
// entry the rest of its area; nothing is read or written outside a buffer.
// Used by the disc image drive (drive_file.cpp); not for use outside
// win/kernel.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "host/expected.h"

namespace qms::win::kernel {

inline constexpr unsigned kIsoBlock = 2048;  // an ISO 9660 logical sector

// One entry of a folder.
struct IsoEntry {
    // The disc's own name for it, as bytes: a Rock Ridge name, a Joliet name
    // in UTF-8, or the ISO 9660 name (with its ";1" version, if any).
    std::string name;
    uint64_t start = 0;  // byte offset of its data in the disc's user data
    uint64_t size = 0;   // its length in bytes
    bool folder = false;
    // Recorded in pieces that are not one run of sectors (interleaved, or
    // extents apart): its bytes cannot be read as one run from `start`.
    bool scattered = false;
};

class IsoVolume {
public:
    // Reads user-data sector `lba` (kIsoBlock bytes) into `out`; false when
    // the image does not hold it whole.
    using ReadSector = std::function<bool(uint64_t lba, unsigned char* out)>;

    // The volume of a disc of `sectors` user-data sectors: Rock Ridge names
    // when the primary volume has them, else Joliet names when there is a
    // Joliet volume, else the ISO 9660 names. Fails, saying why, when it has
    // no usable root folder.
    static Expected<IsoVolume, std::string> open(ReadSector read, uint64_t sectors);

    const IsoEntry& root() const { return root_; }

    // Calls `each` with every entry of `folder` but "." and "..", in disc
    // order, until it returns false. false when a sector of the folder is
    // not in the image.
    bool forEach(const IsoEntry& folder, const std::function<bool(const IsoEntry&)>& each) const;

private:
    enum class Names { Iso, RockRidge, Joliet };
    IsoVolume(ReadSector read, uint64_t sectors) : read_(std::move(read)), sectors_(sectors) {}
    std::string rockRidgeName(const unsigned char* area, size_t length) const;

    ReadSector read_;
    uint64_t sectors_;
    IsoEntry root_;
    Names names_ = Names::Iso;
    unsigned suspSkip_ = 0;  // bytes before the entries in each system-use area
};

}  // namespace qms::win::kernel
