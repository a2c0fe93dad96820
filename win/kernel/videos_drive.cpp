// SPDX-License-Identifier: GPL-3.0-or-later
// Videos drives (see videos_drive.h): the disc a lister made of a folder,
// served from memory and from the host files it names.
#include "win/kernel/videos_drive.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "win/context.h"
#include "win/kernel/cp932.h"
#include "win/kernel/drive_file.h"
#include "win/kernel/drive_map.h"
#include "win/kernel/drives.h"
#include "win/trace.h"

namespace qms::win::kernel {

namespace {

struct VideosListerState {
    VideosLister lister;
};

// A file of the disc held in memory: the catalogue.
class HeldFile final : public DriveFile {
public:
    HeldFile(std::string bytes, std::string where) : bytes_(std::move(bytes)), where_(std::move(where)) {}
    uint64_t size() const override { return bytes_.size(); }
    ssize_t readAt(uint64_t offset, void* buf, size_t n) override {
        if (offset >= bytes_.size()) return 0;
        size_t count = std::min<uint64_t>(n, bytes_.size() - offset);
        std::memcpy(buf, bytes_.data() + offset, count);
        return ssize_t(count);
    }
    std::optional<std::string> hostPath() const override { return std::nullopt; }
    std::string where() const override { return where_; }

private:
    std::string bytes_;
    std::string where_;
};

// `rest` with "." and ".." worked out and "\" between the parts; nullopt
// when it would go above the root.
std::optional<std::string> normalDosPath(std::string_view rest) {
    auto parts = dosPathParts(rest);
    if (!parts) return std::nullopt;
    std::string joined;
    for (const std::string& p : *parts) joined += (joined.empty() ? "" : "\\") + p;
    return joined;
}

}  // namespace

void setVideosLister(VideosLister lister) { ctx().state<VideosListerState>().lister = std::move(lister); }

VideosDisc::VideosDisc(std::string folder, VideosListing listing)
    : folder_(std::move(folder)), listing_(std::move(listing)) {}

std::unique_ptr<DriveFile> VideosDisc::openFile(std::string_view rest) const {
    auto path = normalDosPath(rest);
    if (!path || path->empty()) return nullptr;
    for (const VideosListing::File& f : listing_.files) {
        if (cp932::compareNoCase(f.dosPath, *path) != 0) continue;
        if (f.hostPath.empty()) return std::make_unique<HeldFile>(f.bytes, folder_ + " (made): " + f.dosPath);
        return openHostFile(f.hostPath);
    }
    return nullptr;
}

std::shared_ptr<const VideosDisc> makeVideosDisc(const std::string& folder, char letter) {
    const std::string drive = std::string("drive ") + letter + ": (" + traceQuoted(folder) + ")";
    const VideosLister& lister = ctx().state<VideosListerState>().lister;
    if (!lister) {
        warnText(drive + " is a videos drive, which this program cannot list; the drive holds no disc");
        return nullptr;
    }
    VideosListing listing = lister(folder);
    for (const std::string& why : listing.leftOut) warnText(drive + ": " + why);
    Trace& trace = ctx().trace();
    size_t movies = 0;
    for (const VideosListing::File& f : listing.files) {
        if (f.hostPath.empty()) continue;
        ++movies;
        if (trace.enabled("drive"))
            trace.printf("drive", "%c:\\%s is %s", letter, traceEscaped(f.dosPath).c_str(),
                         traceQuoted(f.hostPath).c_str());
    }
    if (movies == 0) {
        warnText(drive + " holds no movie the saver can play; the drive holds no disc");
        return nullptr;
    }
    return std::make_shared<const VideosDisc>(folder, std::move(listing));
}

}  // namespace qms::win::kernel
