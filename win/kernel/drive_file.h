// SPDX-License-Identifier: GPL-3.0-or-later
// A file on a drive, opened for reading: a host file of a folder drive, or a
// file inside the disc image (ISO 9660, or the data track of a bin/cue CD)
// that a drive letter stands for. The profile reader, OpenFile and the movie
// layer read the disc through this, so that a disc image need not be mounted.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/expected.h"

namespace qms::win::kernel {

class IsoVolume;

class DriveFile {
public:
    virtual ~DriveFile() = default;
    // The file's length in bytes.
    virtual uint64_t size() const = 0;
    // Up to `n` bytes from `offset`: the count read (0 at or past the end),
    // or -1 with errno set when the bytes cannot be read. Safe to call from
    // any one thread at a time per file; files of one image may be read from
    // different threads.
    virtual ssize_t readAt(uint64_t offset, void* buf, size_t n) = 0;
    // The host file itself, for a file of a folder drive; nullopt inside an image.
    virtual std::optional<std::string> hostPath() const = 0;
    // Where the file is, for messages and traces ("/home/u/q.iso:/MOVIE/001.MOV;1").
    virtual std::string where() const = 0;
};

// An open disc image: its sector layout and its ISO 9660 file system.
class DiscImage : public std::enable_shared_from_this<DiscImage> {
public:
    ~DiscImage();
    DiscImage(const DiscImage&) = delete;
    DiscImage& operator=(const DiscImage&) = delete;

    // Opens an .iso (2048-byte sectors, or raw 2352-byte ones) or a .cue with
    // its .bin (MODE1/2048, MODE1/2352 or MODE2/2352 as its first track).
    // Fails, saying why, when it is no readable data disc.
    static Expected<std::shared_ptr<DiscImage>, std::string> open(const std::string& path);

    // The file at `rest`, a path below the disc's root in DOS form
    // ("MOVIE\001.MOV"), components matched without regard to letter case
    // and to ";1" version suffixes. nullptr when there is no such file, or
    // with `why` set when it is there but cannot be read (it lies past the
    // end of a truncated image).
    std::unique_ptr<DriveFile> openFile(std::string_view rest, std::string* why = nullptr);

    const std::string& path() const { return path_; }
    // Reads `n` user-data bytes from byte `offset` of the disc's data area
    // (sector * 2048 + offset in it); the count read, or -1 with errno.
    ssize_t readUser(uint64_t offset, void* buf, size_t n) const;
    // The number of whole user-data sectors the image holds.
    uint64_t sectors() const { return sectors_; }

private:
    DiscImage() = default;

    std::string path_;  // as named in drives.ini
    int fd_ = -1;       // the sector file (the .bin of a cue)
    unsigned sectorSize_ = 2048;
    unsigned dataOffset_ = 0;  // user data within a sector: 0, 16 (MODE1) or 24 (MODE2 form 1)
    uint64_t sectors_ = 0;
    std::unique_ptr<IsoVolume> volume_;  // its file system; read-only once open
};

// The host file at a Linux path, when it is a regular file that can be
// opened; nullptr otherwise.
std::unique_ptr<DriveFile> openHostFile(const std::string& hostPath);

// The file at a DOS path ("E:\MOVIE\001.MOV") through the drive map: a host
// file of a folder drive, or a file in a drive's disc image. nullptr when the
// drive or the file does not exist or cannot be opened; `why`, when given,
// then says why a file that is there cannot be read (else stays empty).
std::unique_ptr<DriveFile> openDriveFile(std::string_view dosPath, std::string* why = nullptr);

}  // namespace qms::win::kernel
