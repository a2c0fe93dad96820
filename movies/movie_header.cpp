// SPDX-License-Identifier: GPL-3.0-or-later
#include "movies/movie_header.h"

#include <cstdint>
#include <memory>

namespace qms::movies {

namespace {

constexpr int kMaxAtoms = 4096;

uint32_t be32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
uint64_t be64(const unsigned char* p) { return (uint64_t(be32(p)) << 32) | be32(p + 4); }

// Loops because one read may return fewer bytes than asked. End of file counts as failure, so true
// means that all n bytes were filled.
bool readAt(DriveFile& f, uint64_t offset, void* buf, size_t n) {
    if (offset > uint64_t(INT64_MAX)) return false;
    size_t done = 0;
    while (done < n) {
        ssize_t r = f.readAt(offset + done, static_cast<char*>(buf) + done, n - done);
        if (r <= 0) return false;
        done += size_t(r);
    }
    return true;
}

struct Atom {
    uint32_t type = 0;
    uint64_t start = 0;  // first byte of the atom
    uint64_t body = 0;   // first byte after its header
    uint64_t end = 0;    // one past its last byte
};

constexpr uint32_t fourcc(const char (&s)[5]) {
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}

// Reads the atom header at `pos` inside [.., limit); false when it does not fit.
bool readAtom(DriveFile& f, uint64_t pos, uint64_t limit, Atom& a) {
    unsigned char h[16];
    if (limit < pos || limit - pos < 8 || !readAt(f, pos, h, 8)) return false;
    uint64_t size = be32(h);
    a.type = be32(h + 4);
    a.start = pos;
    a.body = pos + 8;
    if (size == 1) {
        if (limit - pos < 16 || !readAt(f, pos + 8, h + 8, 8)) return false;
        size = be64(h + 8);
        a.body = pos + 16;
    } else if (size == 0) {
        size = limit - pos;  // runs to the end of its container
    }
    // A size below the header length would keep the walk from advancing, and one above the
    // remaining space would leave the container. A size of 12 with a 16-byte header is refused.
    if (size < a.body - pos || size > limit - pos) return false;
    a.end = pos + size;
    return true;
}

std::optional<MovieHeader> parseMvhd(DriveFile& f, const Atom& a) {
    // version and flags, two dates, time scale, duration, rate, volume
    unsigned char b[38];
    uint64_t len = a.end - a.body;
    if (len < 4 || !readAt(f, a.body, b, 4)) return std::nullopt;
    MovieHeader h;
    if (b[0] == 1) {
        // version 1: 64-bit dates and duration
        if (len < 38 || !readAt(f, a.body, b, 38)) return std::nullopt;
        h.timeScale = be32(b + 20);
        uint64_t d = be64(b + 24);
        h.duration = d > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(d);
        h.preferredVolume = int16_t((b[36] << 8) | b[37]);
    } else {
        if (len < 26 || !readAt(f, a.body, b, 26)) return std::nullopt;
        h.timeScale = be32(b + 12);
        h.duration = be32(b + 16);
        h.preferredVolume = int16_t((b[24] << 8) | b[25]);
    }
    return h;
}

}  // namespace

std::optional<MovieHeader> readMovieHeader(const std::string& path) {
    auto f = qms::win::kernel::openHostFile(path);
    if (!f) return std::nullopt;
    return readMovieHeader(*f);
}

std::optional<MovieHeader> readMovieHeader(DriveFile& f) {
    if (f.size() == 0) return std::nullopt;
    uint64_t fileEnd = f.size();

    int budget = kMaxAtoms;
    Atom top;
    for (uint64_t pos = 0; budget-- > 0 && readAtom(f, pos, fileEnd, top); pos = top.end) {
        if (top.type == fourcc("moov")) {
            Atom child;
            for (uint64_t p = top.body; budget-- > 0 && readAtom(f, p, top.end, child); p = child.end) {
                if (child.type == fourcc("mvhd")) return parseMvhd(f, child);
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace qms::movies
