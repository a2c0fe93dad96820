// SPDX-License-Identifier: GPL-3.0-or-later
// The ISO 9660 reader of disc image drives (see iso_volume.h).
//
// A folder is a run of sectors holding directory records; a record never
// crosses a sector, and a zero length byte ends a sector's list. After its
// name a record may carry a system-use area of entries (signature, length,
// version, data); Rock Ridge names are NM entries there, and a CE entry
// continues the area in a piece of another sector. A disc uses these
// entries when the first record of its root folder begins with an SP entry,
// which also says how many bytes to skip at the start of every other area.
#include "win/kernel/iso_volume.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "win/utf8.h"

namespace qms::win::kernel {

namespace {

constexpr unsigned kFirstDescriptor = 16;
constexpr unsigned kMaxDescriptors = 64;         // a disc has two to four
constexpr unsigned kMaxContinuations = 4;        // a long name needs one
constexpr size_t kMaxNameBytes = 1024;           // a longer Rock Ridge name is damage
constexpr uint64_t kMaxFolderBytes = 16u << 20;  // far more than any disc's folder
constexpr size_t kRecordHeader = 33;             // the fixed part of a record, before its name
constexpr unsigned char kFolderFlag = 0x02;
constexpr unsigned char kMoreExtentsFlag = 0x80;
constexpr unsigned char kNameContinues = 0x01, kNameOfSelf = 0x02, kNameOfParent = 0x04;

using Sector = std::array<unsigned char, kIsoBlock>;

// The little-endian half of a both-endian number.
uint32_t le32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }

struct Record {
    size_t length;
    uint64_t start;  // byte offset of its data, past any extended attribute record
    uint32_t size;
    unsigned char flags;
    bool interleaved;
    const unsigned char* name;
    size_t nameLength;
    const unsigned char* sysUse;
    size_t sysUseLength;
};

// The record at `p`, with `avail` bytes of its buffer from there; nullopt
// when its lengths do not fit.
std::optional<Record> parseRecord(const unsigned char* p, size_t avail) {
    if (avail < kRecordHeader + 1) return std::nullopt;
    size_t length = p[0];
    size_t nameLength = p[32];
    if (length > avail || nameLength == 0 || kRecordHeader + nameLength > length) return std::nullopt;
    size_t sysUse = std::min(length, kRecordHeader + nameLength + (nameLength % 2 == 0 ? 1 : 0));
    return Record{length,
                  (uint64_t(le32(p + 2)) + p[1]) * kIsoBlock,
                  le32(p + 10),
                  p[25],
                  p[26] != 0 || p[27] != 0,
                  p + kRecordHeader,
                  nameLength,
                  p + sysUse,
                  length - sysUse};
}

bool isSelfOrParent(const Record& r) { return r.nameLength == 1 && (r.name[0] == 0 || r.name[0] == 1); }

IsoEntry entryOf(const Record& r, std::string name) {
    return IsoEntry{std::move(name), r.start, r.size, (r.flags & kFolderFlag) != 0, r.interleaved};
}

// Whether a folder lies whole inside a disc of `sectors` sectors, and is
// no larger than a folder can sensibly be.
bool folderFits(const IsoEntry& e, uint64_t sectors) {
    return e.folder && e.size > 0 && e.size <= kMaxFolderBytes &&
           e.start / kIsoBlock + (e.size + kIsoBlock - 1) / kIsoBlock <= sectors;
}

// A Joliet name (big-endian UCS-2, surrogate pairs taken as UTF-16) in
// UTF-8; a lone surrogate becomes U+FFFD, an odd last byte is dropped.
std::string jolietName(const unsigned char* p, size_t n) {
    std::string out;
    for (size_t i = 0; i + 1 < n; i += 2) {
        uint32_t c = uint32_t(p[i]) << 8 | p[i + 1];
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < n) {
            uint32_t low = uint32_t(p[i + 2]) << 8 | p[i + 3];
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        appendUtf8(out, c >= 0xD800 && c < 0xE000 ? 0xFFFD : c);
    }
    return out;
}

// The skip length of an SP entry at the start of `area`, or nullopt.
std::optional<unsigned> suspIndicator(const unsigned char* area, size_t length) {
    if (length < 7 || area[0] != 'S' || area[1] != 'P' || area[2] < 7 || area[4] != 0xBE || area[5] != 0xEF)
        return std::nullopt;
    return area[6];
}

}  // namespace

Expected<IsoVolume, std::string> IsoVolume::open(ReadSector read, uint64_t sectors) {
    IsoVolume volume(std::move(read), sectors);
    Sector s;
    bool seenPrimary = false;
    std::optional<IsoEntry> primary, joliet;
    for (uint64_t lba = kFirstDescriptor; lba < std::min<uint64_t>(sectors, kFirstDescriptor + kMaxDescriptors);
         ++lba) {
        if (!volume.read_(lba, s.data()) || std::memcmp(&s[1], "CD001", 5) != 0 || s[0] == 255) break;
        // Joliet: a supplementary descriptor whose escape sequence names UCS-2 level 1, 2 or 3.
        bool isJoliet = s[0] == 2 && s[88] == '%' && s[89] == '/' && (s[90] == '@' || s[90] == 'C' || s[90] == 'E');
        if (!(s[0] == 1 && !seenPrimary) && !(isJoliet && !joliet)) continue;
        auto root = parseRecord(&s[156], 34);
        std::optional<IsoEntry> entry;
        if (root && le16(&s[128]) == kIsoBlock) entry = entryOf(*root, "/");
        if (s[0] == 1) {
            seenPrimary = true;
            primary = entry;
        } else {
            joliet = entry;
        }
    }
    if (!primary && !joliet) {
        return Unexpected(std::string(
            seenPrimary ? "its volume descriptor gives no root folder of 2048-byte sectors (a damaged image?)"
                        : "no primary volume descriptor in it (a damaged image?)"));
    }
    bool primaryFits = primary && folderFits(*primary, sectors);
    bool jolietFits = joliet && folderFits(*joliet, sectors);
    if (!primaryFits && !jolietFits) {
        const IsoEntry& root = primary ? *primary : *joliet;
        return Unexpected(
            std::string(root.start / kIsoBlock + (uint64_t(root.size) + kIsoBlock - 1) / kIsoBlock > sectors
                            ? "its root folder lies past the end of the image (a cut image?)"
                            : "its root folder record is damaged (a damaged image?)"));
    }
    if (primaryFits && volume.read_(primary->start / kIsoBlock, s.data())) {
        auto self = parseRecord(s.data(), s.size());
        if (self && isSelfOrParent(*self)) {
            if (auto skip = suspIndicator(self->sysUse, self->sysUseLength)) {
                volume.names_ = Names::RockRidge;
                volume.suspSkip_ = *skip;
            }
        }
    }
    // Rock Ridge only when the primary root is usable; else Joliet when it is.
    if (volume.names_ != Names::RockRidge && jolietFits) volume.names_ = Names::Joliet;
    volume.root_ = volume.names_ == Names::Joliet ? *joliet : *primary;
    return volume;
}

std::string IsoVolume::rockRidgeName(const unsigned char* area, size_t length) const {
    std::string name;
    bool given = false, continues = false, damaged = false;
    size_t skip = suspSkip_;
    Sector continuation;
    for (unsigned hops = 0;; ++hops) {
        std::optional<std::array<uint32_t, 3>> next;  // a CE entry: sector, offset, length
        for (size_t at = std::min(skip, length); !damaged && length - at >= 4;) {
            const unsigned char* e = area + at;
            size_t n = e[2];
            if (n < 4 || n > length - at) {
                damaged = true;
            } else if (e[0] == 'S' && e[1] == 'T') {
                break;
            } else if (e[0] == 'N' && e[1] == 'M') {
                if (n < 5) {
                    damaged = true;
                } else if (!(e[4] & (kNameOfSelf | kNameOfParent))) {
                    name.append(reinterpret_cast<const char*>(e + 5), n - 5);
                    given = true;
                    continues = e[4] & kNameContinues;
                    if (name.size() > kMaxNameBytes) return {};
                }
            } else if (e[0] == 'C' && e[1] == 'E') {
                if (n < 28)
                    damaged = true;
                else
                    next = {le32(e + 4), le32(e + 12), le32(e + 20)};
            }
            if (!damaged) at += n;
        }
        if (damaged || !next || hops == kMaxContinuations) break;
        auto [lba, offset, size] = *next;
        if (lba >= sectors_ || offset >= kIsoBlock || size > kIsoBlock - offset || !read_(lba, continuation.data()))
            break;
        area = continuation.data() + offset;
        length = size;
        skip = 0;
    }
    return given && !continues ? name : std::string();
}

bool IsoVolume::forEach(const IsoEntry& folder, const std::function<bool(const IsoEntry&)>& each) const {
    if (!folderFits(folder, sectors_)) return false;
    Sector s;
    std::optional<IsoEntry> pieces;  // a file in several extents, its records so far
    const uint64_t first = folder.start / kIsoBlock;
    for (uint64_t i = 0; i * kIsoBlock < folder.size; ++i) {
        if (!read_(first + i, s.data())) return false;
        const size_t limit = size_t(std::min<uint64_t>(kIsoBlock, folder.size - i * kIsoBlock));
        for (size_t at = 0; at < limit && s[at] != 0;) {
            auto r = parseRecord(&s[at], limit - at);
            if (!r) break;  // the rest of this sector's list cannot be trusted
            at += r->length;
            if (isSelfOrParent(*r)) continue;
            std::string name;
            if (names_ == Names::Joliet)
                name = jolietName(r->name, r->nameLength);
            else if (names_ == Names::RockRidge)
                name = rockRidgeName(r->sysUse, r->sysUseLength);
            if (name.empty()) name.assign(reinterpret_cast<const char*>(r->name), r->nameLength);
            IsoEntry e = entryOf(*r, std::move(name));
            const bool more = r->flags & kMoreExtentsFlag;
            if (pieces && pieces->name == e.name) {
                // The next extent of the same file: one run only when it follows on.
                pieces->scattered = pieces->scattered || e.scattered || e.start != pieces->start + pieces->size;
                pieces->size += e.size;
                if (more) continue;
                e = std::move(*pieces);
                pieces.reset();
            } else if (pieces) {
                IsoEntry unfinished = std::move(*pieces);
                unfinished.scattered = true;
                pieces.reset();
                if (!each(unfinished)) return true;
            }
            if (more) {
                pieces = std::move(e);
                continue;
            }
            if (!each(e)) return true;
        }
    }
    if (pieces) {
        pieces->scattered = true;
        each(*pieces);
    }
    return true;
}

}  // namespace qms::win::kernel
