// SPDX-License-Identifier: GPL-3.0-or-later
// Files of folder drives and of disc images (see drive_file.h).
//
// A disc image is read without mounting it: the ISO 9660 file system (with
// its Joliet or Rock Ridge names when it has them) through our own reader
// (iso_volume.h), the bytes of a file through our own reads of its extent. A file of an ISO 9660
// disc is one contiguous run of 2048-byte sectors; in a raw image of
// 2352-byte sectors the 2048 user-data bytes of each sector follow the sync
// pattern and header (16 bytes, MODE1) or the header and subheader (24 bytes,
// MODE2 form 1). The reads use pread on the image's own descriptor, so the
// movie layer's decoding thread can read while the catalogue is read here.
#include "win/kernel/drive_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "win/kernel/cp932.h"
#include "win/kernel/drives.h"
#include "win/kernel/iso_volume.h"
#include "win/trace.h"

namespace qms::win::kernel {

namespace {

constexpr unsigned kBlock = kIsoBlock;
constexpr uint64_t kMaxCueBytes = 64 * 1024;  // a cue sheet is a few lines

// Owns the descriptor it is given. The size is fixed when the file is opened, so bytes appended
// later are not served.
class HostFile final : public DriveFile {
public:
    HostFile(int fd, uint64_t size, std::string path) : fd_(fd), size_(size), path_(std::move(path)) {}
    ~HostFile() override { ::close(fd_); }
    uint64_t size() const override { return size_; }
    // An offset at or past the end reads as end of file, and that check also keeps the subtraction
    // below from wrapping. With a size of 100, asking for 50 bytes at 90 requests 10. Only an
    // interrupted call is repeated; a short read goes to the caller as it is.
    ssize_t readAt(uint64_t offset, void* buf, size_t n) override {
        if (offset >= size_) return 0;
        for (;;) {
            ssize_t r = ::pread(fd_, buf, std::min<uint64_t>(n, size_ - offset), off_t(offset));
            if (r >= 0 || errno != EINTR) return r;
        }
    }
    std::optional<std::string> hostPath() const override { return path_; }
    std::string where() const override { return path_; }

private:
    int fd_;
    uint64_t size_;
    std::string path_;
};

// One extent of a disc image. start_ counts user-data bytes, not bytes of a raw image, and the
// shared pointer keeps the image and its descriptor open for as long as the file is in use.
class ImageFile final : public DriveFile {
public:
    ImageFile(std::shared_ptr<const DiscImage> image, uint64_t start, uint64_t size, std::string name)
        : image_(std::move(image)), start_(start), size_(size), name_(std::move(name)) {}
    uint64_t size() const override { return size_; }
    ssize_t readAt(uint64_t offset, void* buf, size_t n) override {
        if (offset >= size_) return 0;
        size_t want = size_t(std::min<uint64_t>(n, size_ - offset));
        ssize_t r = image_->readUser(start_ + offset, buf, want);
        // The offset is below the file's size here, so a 0 would pass for a normal end of file. A
        // partly available read is returned short, and the next read, at the missing bytes, gets
        // the error.
        if (r == 0 && want > 0) {
            errno = EIO;  // the image ends inside the file
            return -1;
        }
        return r;
    }
    std::optional<std::string> hostPath() const override { return std::nullopt; }
    std::string where() const override { return image_->path() + ":" + name_; }

private:
    std::shared_ptr<const DiscImage> image_;
    uint64_t start_;
    uint64_t size_;
    std::string name_;
};

// Repeats pread until n bytes or the end of the file. An error after some bytes returns those
// bytes, and -1 means that none were read, so callers that need the whole amount compare the
// result with n.
ssize_t preadFully(int fd, void* buf, size_t n, uint64_t at) {
    size_t done = 0;
    while (done < n) {
        ssize_t r = ::pread(fd, static_cast<char*>(buf) + done, n - done, off_t(at + done));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return done ? ssize_t(done) : -1;
        if (r == 0) break;
        done += size_t(r);
    }
    return ssize_t(done);
}

// User byte u of the disc lies at (u / 2048) * sectorSize + dataOffset + u % 2048 in the image.
// The name is also the text that a cue sheet's mode is matched against, so it must keep the cue
// sheet spelling.
struct Layout {
    unsigned sectorSize;
    unsigned dataOffset;
    const char* name;
};
constexpr Layout kMode1_2048{2048, 0, "MODE1/2048"};
constexpr Layout kMode1_2352{2352, 16, "MODE1/2352"};
constexpr Layout kMode2_2352{2352, 24, "MODE2/2352"};

// Whether sector 16 in this layout is an ISO 9660 volume descriptor.
bool hasVolumeDescriptor(int fd, const Layout& l) {
    // A descriptor is a type byte followed by "CD001", hence the comparison from b + 1. A file too
    // short to hold these six bytes counts as having no descriptor.
    unsigned char b[6];
    if (preadFully(fd, b, sizeof b, uint64_t(16) * l.sectorSize + l.dataOffset) != ssize_t(sizeof b)) return false;
    return std::memcmp(b + 1, "CD001", 5) == 0;
}

// The data file and layout of a cue sheet's first track.
struct CueTrack {
    std::string binPath;
    Layout layout{};
};

Unexpected<std::string> cueRefused(std::string why) { return Unexpected(std::move(why)); }

// The data file and layout a cue sheet names: its first FILE and first TRACK.
Expected<CueTrack, std::string> readCue(const std::string& cuePath) {
    int fd = ::open(cuePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat sb;
    if (fd < 0 || ::fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode) || uint64_t(sb.st_size) > kMaxCueBytes) {
        std::string why = fd < 0 ? std::strerror(errno) : "the cue sheet is not a small regular file";
        if (fd >= 0) ::close(fd);
        return cueRefused(std::move(why));
    }
    std::string text(size_t(sb.st_size), '\0');
    ssize_t got = preadFully(fd, text.data(), text.size(), 0);
    ::close(fd);
    if (got != ssize_t(text.size())) return cueRefused("the cue sheet cannot be read");
    std::string file;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string_view line(text.data() + pos, (nl == std::string::npos ? text.size() : nl) - pos);
        pos = nl == std::string::npos ? text.size() : nl + 1;
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) line.remove_prefix(1);
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.remove_suffix(1);
        size_t sp = line.find_first_of(" \t");
        std::string_view word = line.substr(0, sp);
        std::string_view rest = sp == std::string_view::npos ? std::string_view() : line.substr(sp + 1);
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
        if (cp932::compareNoCase(word, "FILE") == 0 && file.empty()) {
            if (!rest.empty() && rest.front() == '"') {
                size_t close = rest.find('"', 1);
                if (close == std::string_view::npos) continue;
                file = std::string(rest.substr(1, close - 1));
            } else {
                file = std::string(rest.substr(0, rest.find_first_of(" \t")));
            }
        } else if (cp932::compareNoCase(word, "TRACK") == 0) {
            if (file.empty()) return cueRefused("the cue sheet names a track before its FILE");
            // "TRACK 01 MODE1/2352": the mode after the track number.
            size_t gap = rest.find_first_of(" \t");
            std::string_view mode = gap == std::string_view::npos ? std::string_view() : rest.substr(gap + 1);
            while (!mode.empty() && (mode.front() == ' ' || mode.front() == '\t')) mode.remove_prefix(1);
            CueTrack track;
            if (cp932::compareNoCase(mode, kMode1_2048.name) == 0)
                track.layout = kMode1_2048;
            else if (cp932::compareNoCase(mode, kMode1_2352.name) == 0)
                track.layout = kMode1_2352;
            else if (cp932::compareNoCase(mode, kMode2_2352.name) == 0)
                track.layout = kMode2_2352;
            else
                return cueRefused("its first track is \"" + traceEscaped(mode) +
                                  "\", not a data track (MODE1/2048, MODE1/2352 or MODE2/2352)");
            if (file.find('\0') != std::string::npos) return cueRefused("the cue sheet names no data file");
            if (file[0] == '/') {
                track.binPath = file;
            } else {
                size_t slash = cuePath.rfind('/');
                track.binPath = (slash == std::string::npos ? std::string() : cuePath.substr(0, slash + 1)) + file;
            }
            return track;
        }
    }
    return cueRefused("the cue sheet names no track");
}

// The name of a disc's entry as the user writes it: without the ";1"
// version and the "." that ISO 9660 puts after a name with no extension.
std::string_view plainName(std::string_view name) {
    // "README.;1" becomes "README." and then "README", while "A;B" stays whole because B is no
    // number. A lone "." is kept and ".." shrinks to ".", which openFile skips. The result is a
    // view into the caller's text and lives no longer than that.
    size_t semi = name.rfind(';');
    if (semi != std::string_view::npos &&
        std::all_of(name.begin() + long(semi) + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
        name = name.substr(0, semi);
    if (name.size() > 1 && name.back() == '.') name.remove_suffix(1);
    return name;
}

}  // namespace

// open stores the descriptor before it checks the file, so an image refused half-way is closed
// here too.
DiscImage::~DiscImage() {
    if (fd_ >= 0) ::close(fd_);
}

Expected<std::shared_ptr<DiscImage>, std::string> DiscImage::open(const std::string& path) {
    auto image = std::shared_ptr<DiscImage>(new DiscImage());
    image->path_ = path;
    std::string dataPath = path;
    std::optional<Layout> layout;
    if (cp932::endsWithNoCase(path, ".cue")) {
        auto track = readCue(path);
        if (!track) return Unexpected(std::move(track).error());
        dataPath = track->binPath;
        layout = track->layout;
    }
    image->fd_ = ::open(dataPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat sb;
    if (image->fd_ < 0 || ::fstat(image->fd_, &sb) != 0)
        return Unexpected(traceQuoted(dataPath) + ": " + std::strerror(errno));
    if (!S_ISREG(sb.st_mode)) return Unexpected(traceQuoted(dataPath) + " is not a regular file");
    if (layout) {
        if (!hasVolumeDescriptor(image->fd_, *layout))
            return Unexpected(std::string("no ISO 9660 volume in its ") + layout->name +
                              " track (a damaged or cut image?)");
    } else {
        for (const Layout* l : {&kMode1_2048, &kMode1_2352, &kMode2_2352})
            if (hasVolumeDescriptor(image->fd_, *l)) {
                layout = *l;
                break;
            }
        if (!layout)
            return Unexpected(std::string("no ISO 9660 volume in it (a damaged or cut image, or no data disc?)"));
    }
    image->sectorSize_ = layout->sectorSize;
    image->dataOffset_ = layout->dataOffset;
    image->sectors_ = uint64_t(sb.st_size) / layout->sectorSize;
    // The volume lives inside the image, so it reads through a plain pointer.
    const DiscImage* self = image.get();
    auto volume = IsoVolume::open(
        [self](uint64_t lba, unsigned char* out) { return self->readUser(lba * kBlock, out, kBlock) == kBlock; },
        image->sectors_);
    if (!volume) return Unexpected(std::move(volume).error());
    image->volume_ = std::make_unique<IsoVolume>(std::move(*volume));
    return image;
}

ssize_t DiscImage::readUser(uint64_t offset, void* buf, size_t n) const {
    size_t done = 0;
    while (done < n) {
        uint64_t sector = (offset + done) / kBlock;
        unsigned within = unsigned((offset + done) % kBlock);
        if (sector >= sectors_) break;
        size_t chunk = std::min<size_t>(n - done, kBlock - within);
        if (sectorSize_ == kBlock)
            chunk = size_t(std::min<uint64_t>(n - done, (sectors_ - sector) * kBlock - within));
        ssize_t r =
            preadFully(fd_, static_cast<char*>(buf) + done, chunk, sector * sectorSize_ + dataOffset_ + within);
        if (r < 0) return done ? ssize_t(done) : -1;
        done += size_t(r);
        if (size_t(r) < chunk) break;
    }
    return ssize_t(done);
}

std::unique_ptr<DriveFile> DiscImage::openFile(std::string_view rest, std::string* why) {
    std::vector<std::string> parts;
    for (std::string& p : splitDosPath(rest)) {
        if (p.empty() || p == ".") continue;
        if (p == "..") {
            if (parts.empty()) return nullptr;  // above the root
            parts.pop_back();
            continue;
        }
        parts.push_back(std::move(p));
    }
    if (parts.empty()) return nullptr;  // the root is no file
    IsoEntry dir = volume_->root();
    std::string where = "/";
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string utf8 = cp932::toUtf8(parts[i]);
        std::optional<IsoEntry> found;
        volume_->forEach(dir, [&](const IsoEntry& e) {
            std::string_view name = plainName(e.name);
            if (cp932::compareNoCase(name, parts[i]) != 0 && cp932::compareNoCase(name, utf8) != 0) return true;
            found = e;
            return name != parts[i] && name != utf8;  // an exact match wins
        });
        const bool last = i + 1 == parts.size();
        if (!found || found->folder == last) return nullptr;
        const std::string name = where + found->name;
        if (found->start + found->size > sectors_ * kBlock) {
            if (why) *why = traceQuoted(name) + " lies past the end of the image (a cut image?)";
            return nullptr;
        }
        if (last && found->scattered) {
            if (why) *why = traceQuoted(name) + " is recorded in pieces apart, which is not read";
            return nullptr;
        }
        if (last) return std::make_unique<ImageFile>(shared_from_this(), found->start, found->size, name);
        dir = std::move(*found);
        where = name + "/";
    }
    return nullptr;
}

// Type and size are asked of the open descriptor, not of the path, so they belong to the very file
// that will be read. On success HostFile takes over the descriptor.
std::unique_ptr<DriveFile> openHostFile(const std::string& hostPath) {
    int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat sb;
    if (::fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<HostFile>(fd, uint64_t(sb.st_size), hostPath);
}

}  // namespace qms::win::kernel
