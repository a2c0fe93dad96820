// SPDX-License-Identifier: GPL-3.0-or-later
// Random bytes as a disc image: opened as an ISO 9660 image (any sector
// layout it probes), as the same after a blank system area (so that seeds
// start at the volume descriptors and every byte mutated is one the reader
// parses), and as the data file of a cue sheet of each data mode; the
// catalogue, a movie and a long name are looked up with names in several
// forms, which walks every record of the folders on the way, and read to
// their end, backwards and forwards. Nothing may crash, hang or
// leak; a file found never reads past its length, and a read never gives
// more than was asked.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "win/kernel/drive_file.h"

namespace {

void check(bool ok) {
    if (!ok) abort();
}

void readThrough(qms::win::kernel::DriveFile& f) {
    std::vector<unsigned char> buf(5000);
    uint64_t size = f.size();
    uint64_t at = 0;
    for (int i = 0; i < 64 && at < size; ++i) {
        ssize_t r = f.readAt(at, buf.data(), buf.size());
        check(r <= ssize_t(buf.size()));
        if (r <= 0) break;
        at += uint64_t(r);
    }
    check(at <= size);
    if (size) check(f.readAt(size - 1, buf.data(), 7) <= 1);
    check(f.readAt(size, buf.data(), buf.size()) == 0);
}

// The long name of the seeds, kept in a continuation area by Rock Ridge.
const std::string kLongName = "Notes " + std::string(180, 'x') + ".txt";
constexpr size_t kSystemArea = 16 * 2048;  // the sectors before the volume descriptors

void probe(const std::string& path) {
    auto opened = qms::win::kernel::DiscImage::open(path);
    if (!opened) {
        check(!opened.error().empty());
        return;
    }
    const auto& image = *opened;
    for (const char* name : {"QMMV.SD", "qmmv.sd", "\\MOVIE\\001.MOV", "movie/001.mov;1", "MOVIE\\..\\QMMV.SD",
                             "..\\QMMV.SD", "MOVIE", "A\\B\\C\\D", "link", kLongName.c_str()}) {
        std::string unreadable;
        if (auto f = image->openFile(name, &unreadable)) readThrough(*f);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& dir = qms::fuzz::fuzzFolder("qms-disc-image-fuzz");
    qms::fuzz::FuzzWorld world(dir);
    qms::fuzz::writeFile(dir + "/disc.iso", data, size);
    probe(dir + "/disc.iso");
    std::vector<uint8_t> volume(kSystemArea + size);
    std::copy(data, data + size, volume.begin() + kSystemArea);
    qms::fuzz::writeFile(dir + "/volume.iso", volume.data(), volume.size());
    probe(dir + "/volume.iso");
    for (const char* mode : {"MODE1/2048", "MODE1/2352", "MODE2/2352"}) {
        std::string cue = std::string("FILE \"disc.iso\" BINARY\n  TRACK 01 ") + mode + "\n    INDEX 01 00:00:00\n";
        qms::fuzz::writeFile(dir + "/disc.cue", reinterpret_cast<const uint8_t*>(cue.data()), cue.size());
        probe(dir + "/disc.cue");
    }
    // The bytes as a cue sheet naming itself.
    qms::fuzz::writeFile(dir + "/self.cue", data, size);
    probe(dir + "/self.cue");
    return 0;
}
