// SPDX-License-Identifier: GPL-3.0-or-later
// Disc images as drives: a small ISO 9660 volume made here, byte by byte, in
// each sector layout (2048-byte sectors, raw MODE1 and MODE2 sectors, a cue
// sheet), its files found by DOS paths and read; cut and broken images; and
// the image behind a drive letter for OpenFile and the profile reader.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/test_host.h"
#include "win/kernel/drive_file.h"
#include "win/win16.h"

using qms::test::TempDir;
using qms::test::TestWorld;
using qms::win::kernel::DiscImage;
using qms::win::kernel::DriveFile;
using namespace std::string_literals;

namespace {

// One logical block of the volume. A sector number times this gives the byte offset in the plain
// image, so sector 16 starts at 32768.
constexpr size_t kBlock = 2048;

// ISO 9660 stores a number in both byte orders, low byte first and then high byte first. 2048
// (0x0800) becomes 00 08 08 00.
void both16(std::string& s, size_t at, uint16_t v) {
    s[at] = char(v & 0xFF);
    s[at + 1] = char(v >> 8);
    s[at + 2] = char(v >> 8);
    s[at + 3] = char(v & 0xFF);
}
// The 32-bit form takes eight bytes: the loop writes the low-byte-first copy forwards from at and
// its mirror backwards from at + 7. Sector 18 becomes 12 00 00 00 00 00 00 12. The string must
// already reach at + 8.
void both32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        s[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
        s[at + 7 - size_t(i)] = char((v >> (8 * i)) & 0xFF);
    }
}

// One directory record, with its system-use area.
std::string record(const std::string& name, uint32_t lba, uint32_t size, bool dir, const std::string& sysUse = "") {
    std::string r(33 + name.size() + (name.size() % 2 == 0 ? 1 : 0), '\0');
    r += sysUse;
    r[0] = char(r.size());
    both32(r, 2, lba);
    both32(r, 10, size);
    r[18] = 100;  // 2000
    r[19] = 1;
    r[20] = 1;
    r[25] = dir ? 2 : 0;
    both16(r, 28, 1);
    r[32] = char(name.size());
    std::memcpy(&r[33], name.data(), name.size());
    return r;
}

const std::string kCatalogue = "[Define]\r\nNumMovie=1\r\n";

// The i / 256 term keeps the pattern from repeating every 256 bytes: bytes one sector apart differ
// by 8, so a read from the wrong sector shows. 3000 bytes fill one sector and 952 bytes of the
// next.
std::string movieBytes() {
    std::string m(3000, '\0');
    for (size_t i = 0; i < m.size(); ++i) m[i] = char(i * 7 + i / 256);
    return m;
}

// Sectors 16 (volume descriptor), 17 (terminator), 18 (root: MOVIE,
// QMMV.SD;1, README.;1), 19 (MOVIE: 001.MOV;1 and FAR.MOV;1, which lies past
// the end), 20 the catalogue, 21-22 the movie, 23 the readme.
std::string isoImage() {
    std::string img(24 * kBlock, '\0');
    std::string pvd(kBlock, '\0');
    pvd[0] = 1;
    std::memcpy(&pvd[1], "CD001", 5);
    pvd[6] = 1;
    both32(pvd, 80, 24);
    both16(pvd, 120, 1);
    both16(pvd, 124, 1);
    both16(pvd, 128, uint16_t(kBlock));
    std::string root = record(std::string(1, '\0'), 18, kBlock, true);
    std::memcpy(&pvd[156], root.data(), 34);
    pvd[881] = 1;
    img.replace(16 * kBlock, kBlock, pvd);
    std::string term(kBlock, '\0');
    term[0] = char(255);
    std::memcpy(&term[1], "CD001", 5);
    term[6] = 1;
    img.replace(17 * kBlock, kBlock, term);
    std::string rootDir = record(std::string(1, '\0'), 18, kBlock, true) +
                          record(std::string(1, '\1'), 18, kBlock, true) + record("MOVIE", 19, kBlock, true) +
                          record("QMMV.SD;1", 20, uint32_t(kCatalogue.size()), false) +
                          record("README.;1", 23, 5, false);
    img.replace(18 * kBlock, rootDir.size(), rootDir);
    std::string movieDir = record(std::string(1, '\0'), 19, kBlock, true) +
                           record(std::string(1, '\1'), 18, kBlock, true) + record("001.MOV;1", 21, 3000, false) +
                           record("FAR.MOV;1", 500, 100, false);
    img.replace(19 * kBlock, movieDir.size(), movieDir);
    img.replace(20 * kBlock, kCatalogue.size(), kCatalogue);
    std::string movie = movieBytes();
    img.replace(21 * kBlock, movie.size(), movie);
    img.replace(23 * kBlock, 5, "hello");
    return img;
}

// The same volume in raw 2352-byte sectors; EDC/ECC left zero.
std::string rawImage(const std::string& iso, int mode) {
    std::string out;
    for (size_t lba = 0; lba < iso.size() / kBlock; ++lba) {
        std::string s(2352, '\0');
        // Bytes 0 to 11 are the sync pattern: a zero, ten 0xFF, a zero. The mode byte follows the
        // three address bytes, which stay zero here.
        for (int i = 1; i <= 10; ++i) s[size_t(i)] = char(0xFF);
        s[15] = char(mode);
        // The 2048 data bytes follow the 16-byte header in mode 1. Mode 2 puts an 8-byte subheader
        // between them, hence 24.
        size_t at = mode == 1 ? 16 : 24;
        if (mode == 2) s[18] = s[22] = 8;  // subheader: data, form 1
        std::memcpy(&s[at], &iso[lba * kBlock], kBlock);
        out += s;
    }
    return out;
}

// A short read is continued from where it stopped. A result of zero or less before the end gives a
// text that matches no expected content, so the comparison fails rather than the loop hanging.
std::string readAll(DriveFile& f) {
    std::string out(size_t(f.size()), '\0');
    size_t done = 0;
    while (done < out.size()) {
        // For the 3000-byte movie with full reads, the third one covers bytes 1400 to 2099 and so
        // crosses the sector border at 2048.
        ssize_t r = f.readAt(done, &out[done], std::min<size_t>(700, out.size() - done));  // across sectors
        if (r <= 0) return "<read failed>";
        done += size_t(r);
    }
    return out;
}

struct Layout {
    const char* name;
    std::string file;  // the name drives.ini gives
};

// All five layouts hold the same volume, so one table of expectations serves them all. The cue
// sheets name their data files without a folder, and between them cover quoted and bare names,
// both line endings and a REM line.
std::vector<Layout> writeLayouts(const TempDir& dir) {
    std::string iso = isoImage();
    dir.write("disc.iso", iso);
    dir.write("mode1.bin", rawImage(iso, 1));
    dir.write("Mode2.Bin", rawImage(iso, 2));
    dir.write("mode2.cue", "FILE \"Mode2.Bin\" BINARY\r\n  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n");
    dir.write("mode1.cue", "REM a comment\nFILE mode1.bin BINARY\n  TRACK 01 MODE1/2352\n");
    dir.write("cooked.cue", "FILE \"disc.iso\" BINARY\n  TRACK 01 MODE1/2048\n");
    return {{"ISO", dir.str() + "/disc.iso"},
            {"raw MODE1 without a cue", dir.str() + "/mode1.bin"},
            {"cue MODE1/2352", dir.str() + "/mode1.cue"},
            {"cue MODE2/2352", dir.str() + "/mode2.cue"},
            {"cue MODE1/2048", dir.str() + "/cooked.cue"}};
}

// A system-use entry: signature, length, version 1, its data.
std::string entry(const char* sig, const std::string& data) {
    return std::string(sig, 2) + char(4 + data.size()) + '\1' + data;
}
std::string nm(const std::string& name, bool continued = false) {
    return entry("NM", std::string(1, continued ? '\1' : '\0') + name);
}
std::string ce(uint32_t lba, uint32_t offset, uint32_t length) {
    std::string d(24, '\0');
    both32(d, 0, lba);
    both32(d, 8, offset);
    both32(d, 16, length);
    return entry("CE", d);
}
std::string ucs2(const std::u16string& name) {
    std::string out;
    for (char16_t c : name) {
        out += char(c >> 8);
        out += char(c & 0xFF);
    }
    return out;
}

std::string volumeDescriptor(int type, uint32_t rootLba, uint32_t sectors, const std::string& escapes = "") {
    std::string vd(kBlock, '\0');
    vd[0] = char(type);
    std::memcpy(&vd[1], "CD001", 5);
    vd[6] = 1;
    if (type == 255) return vd;
    both32(vd, 80, sectors);
    std::memcpy(&vd[88], escapes.data(), escapes.size());
    both16(vd, 120, 1);
    both16(vd, 124, 1);
    both16(vd, 128, uint16_t(kBlock));
    std::string root = record(std::string(1, '\0'), rootLba, kBlock, true);
    std::memcpy(&vd[156], root.data(), 34);
    vd[881] = 1;
    return vd;
}

enum class Names { RockRidge, Joliet };
const std::string kKana = "\x83\x80\x81\x5B\x83\x72\x81\x5B.TXT";  // ムービー.TXT in CP932
constexpr uint32_t kNamedSectors = 28;

// A volume with long names: Rock Ridge names in the primary volume (one
// continued into a continuation area), or a Joliet volume beside it.
// Sectors 16-18 the descriptors, 19-20 the primary root and MOVIE, 21-22
// Joliet's, 23 the continuation area, 24-27 the files. `notesSysUse`
// replaces the system-use area of the long-named file; `continuation` the
// bytes at offset 100 of sector 23.
std::string namedImage(Names names, std::string notesSysUse = "", std::string continuation = "") {
    const bool rr = names == Names::RockRidge;
    std::string img(kNamedSectors * kBlock, '\0');
    auto put = [&](size_t lba, size_t offset, const std::string& bytes) {
        img.replace(lba * kBlock + offset, bytes.size(), bytes);
    };
    put(16, 0, volumeDescriptor(1, 19, kNamedSectors));
    if (rr) {
        put(17, 0, volumeDescriptor(255, 0, 0));
    } else {
        put(17, 0, volumeDescriptor(2, 21, kNamedSectors, "%/E"));
        put(18, 0, volumeDescriptor(255, 0, 0));
    }
    const std::string notesTail = nm("the Moor.txt");
    if (notesSysUse.empty()) notesSysUse = nm("Notes of ", true) + ce(23, 100, uint32_t(notesTail.size()));
    if (continuation.empty()) continuation = notesTail;
    put(23, 100, continuation);
    auto rrOnly = [&](const std::string& sysUse) { return rr ? sysUse : std::string(); };
    std::string root =
        record(std::string(1, '\0'), 19, kBlock, true, rrOnly(entry("SP", "\xBE\xEF\0"s) + entry("NM", "\2"))) +
        record(std::string(1, '\1'), 19, kBlock, true, rrOnly(entry("NM", "\4"))) +
        record("MOVIE", 20, kBlock, true, rrOnly(nm("Movie"))) +
        record("QMMV.SD;1", 24, uint32_t(kCatalogue.size()), false, rrOnly(nm("QMMV.SD"))) +
        record("NOTESOFT.TXT;1", 25, 5, false, rrOnly(notesSysUse)) +
        record("_.TXT;1", 26, 4, false, rrOnly(nm("\xE3\x83\xA0\xE3\x83\xBC\xE3\x83\x93\xE3\x83\xBC.txt")));
    put(19, 0, root);
    put(20, 0,
        record(std::string(1, '\0'), 20, kBlock, true) + record(std::string(1, '\1'), 19, kBlock, true) +
            record("001.MOV;1", 27, 5, false, rrOnly(nm("001.mov"))));
    if (!rr) {
        put(21, 0,
            record(std::string(1, '\0'), 21, kBlock, true) + record(std::string(1, '\1'), 21, kBlock, true) +
                record(ucs2(u"MOVIE"), 22, kBlock, true) +
                record(ucs2(u"QMMV.SD;1"), 24, uint32_t(kCatalogue.size()), false) +
                record(ucs2(u"Notes of the Moor.txt;1"), 25, 5, false) +
                record(ucs2(u"\u30E0\u30FC\u30D3\u30FC.txt;1"), 26, 4, false) +
                record(ucs2(u"\U0001F3AC \xDC00.txt;1"), 25, 5, false));
        put(22, 0,
            record(std::string(1, '\0'), 22, kBlock, true) + record(std::string(1, '\1'), 21, kBlock, true) +
                record(ucs2(u"001.MOV;1"), 27, 5, false));
    }
    put(24, 0, kCatalogue);
    put(25, 0, "notes");
    put(26, 0, "kana");
    put(27, 0, "movie");
    return img;
}

// The offset in directory sector `lba` just past its last record.
size_t endOfRecords(const std::string& img, size_t lba) {
    size_t at = 0;
    while (at < kBlock && img[lba * kBlock + at] != 0) at += static_cast<unsigned char>(img[lba * kBlock + at]);
    return at;
}

// The last record of directory sector `lba` made 254 bytes long, its
// system-use area `sysUse` padded with 'A', and the rest of the sector 'A'.
std::string lastRecordRewritten(std::string img, size_t lba, const std::string& sysUse) {
    size_t at = 0, last = 0;
    while (at < kBlock && img[lba * kBlock + at] != 0) {
        last = at;
        at += static_cast<unsigned char>(img[lba * kBlock + at]);
    }
    char* r = &img[lba * kBlock + last];
    size_t nameLength = static_cast<unsigned char>(r[32]);
    size_t su = 33 + nameLength + (nameLength % 2 == 0 ? 1 : 0);
    r[0] = char(254);
    std::string tail = sysUse + std::string(kBlock, 'A');
    std::memcpy(r + su, tail.data(), kBlock - last - su);
    return img;
}

// Directory sector `lba` filled with records up to `last`, which ends it
// (and the folder).
std::string endedBy(std::string img, size_t lba, const std::string& last) {
    size_t at = endOfRecords(img, lba);
    const size_t lastAt = kBlock - last.size();
    while (at < lastAt) {
        size_t gap = lastAt - at;
        size_t length = gap > 292 ? 254 : gap > 254 ? gap - 40 : gap;
        std::string filler = record("F.;1", 24, 0, false);
        filler.resize(length, '\0');
        filler[0] = char(length);
        img.replace(lba * kBlock + at, length, filler);
        at += length;
    }
    img.replace(lba * kBlock + lastAt, last.size(), last);
    return img;
}

// A last record whose name would run 255 bytes from 34 before the end.
std::string nameRunsPastTheFolder(const std::string& img, size_t lba) {
    std::string bad = record("X", 24, 1, false);
    bad[32] = char(255);
    return endedBy(img, lba, bad);
}

// A last record, a symbolic link, whose SL component claims 200 bytes of
// the 15 its entry holds, running past the folder.
std::string linkRunsPastTheFolder(const std::string& img, size_t lba) {
    std::string px(32, '\0');
    both32(px, 0, 0120777);
    both32(px, 8, 1);
    return endedBy(img, lba,
                   record("Z.;1", 26, 4, false, entry("PX", px) + entry("SL", "\0\0\xC8"s + std::string(15, 'c'))));
}

}  // namespace

TEST(DiscImage, FilesByDosPathInEveryLayout) {
    TestWorld w;
    TempDir dir;
    struct Row {
        const char* path;
        std::string content;  // empty: not found
        bool unreadable = false;
    };
    const Row rows[] = {
        {"QMMV.SD", kCatalogue},
        {"\\qmmv.sd", kCatalogue},
        {"\\MOVIE\\001.MOV", movieBytes()},
        {"movie/001.mov", movieBytes()},
        {"MOVIE\\.\\..\\QMMV.SD", kCatalogue},
        {"README", "hello"},
        {"..\\QMMV.SD", ""},
        {"MOVIE", ""},
        {"\\", ""},
        {"MOVIE\\002.MOV", ""},
        {"QMMV.SD\\X", ""},
        {"MOVIE\\FAR.MOV", "", true},
    };
    for (const Layout& l : writeLayouts(dir)) {
        SCOPED_TRACE(l.name);
        auto opened = DiscImage::open(l.file);
        ASSERT_TRUE(opened) << opened.error();
        const auto& image = *opened;
        for (const Row& row : rows) {
            SCOPED_TRACE(row.path);
            std::string unreadable;
            auto f = image->openFile(row.path, &unreadable);
            EXPECT_EQ(unreadable.empty(), !row.unreadable) << unreadable;
            if (row.content.empty()) {
                EXPECT_FALSE(f);
                continue;
            }
            ASSERT_TRUE(f);
            EXPECT_FALSE(f->hostPath());
            EXPECT_EQ(f->size(), row.content.size());
            EXPECT_EQ(readAll(*f), row.content);
            char c;
            EXPECT_EQ(f->readAt(f->size(), &c, 1), 0);
        }
    }
}

TEST(DiscImage, BrokenImagesSayWhy) {
    TestWorld w;
    TempDir dir;
    std::string iso = isoImage();
    std::string tooBigRoot = iso;
    both32(tooBigRoot, 16 * kBlock + 156 + 10, 0x7FFFFFFF);
    std::string fileRoot = iso;
    fileRoot[16 * kBlock + 156 + 25] = 0;
    std::string smallBlocks = iso;
    both16(smallBlocks, 16 * kBlock + 128, 512);
    std::string terminatorOnly = iso;
    terminatorOnly.replace(16 * kBlock, kBlock, iso.substr(17 * kBlock, kBlock));
    struct Row {
        const char* name;
        std::string file, bytes, reason;
    } rows[] = {
        {"cut before the volume", "cut.iso", iso.substr(0, 10 * kBlock), "no ISO 9660 volume"},
        {"cut before the root", "root.iso", iso.substr(0, 18 * kBlock), "root folder lies past the end"},
        {"a root folder of 2 GiB", "huge.iso", tooBigRoot, "root folder"},
        {"a root that is a file", "file-root.iso", fileRoot, "root folder record is damaged"},
        {"512-byte logical sectors", "small.iso", smallBlocks, "no root folder of 2048-byte sectors"},
        {"no primary volume", "terminator.iso", terminatorOnly, "no primary volume descriptor"},
        {"empty", "empty.iso", "", "no ISO 9660 volume"},
        {"raw MODE1 named MODE2", "wrong.cue", "FILE \"m1.bin\" BINARY\nTRACK 01 MODE2/2352\n",
         "no ISO 9660 volume in its MODE2/2352 track"},
        {"an audio track", "audio.cue", "FILE \"m1.bin\" BINARY\nTRACK 01 AUDIO\n", "not a data track"},
        {"no data file", "gone.cue", "FILE \"gone.bin\" BINARY\nTRACK 01 MODE1/2352\n", "gone.bin"},
        {"no track", "none.cue", "FILE \"m1.bin\" BINARY\n", "names no track"},
    };
    dir.write("m1.bin", rawImage(iso, 1));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        dir.write(row.file, row.bytes);
        auto opened = DiscImage::open(dir.str() + "/" + row.file);
        ASSERT_FALSE(opened);
        EXPECT_NE(opened.error().find(row.reason), std::string::npos) << opened.error();
    }
}

TEST(DiscImage, BehindADriveLetter) {
    TestWorld w;
    TempDir dir;
    dir.write("disc.iso", isoImage());
    dir.write("cut.iso", isoImage().substr(0, 10 * kBlock));
    w.windir.write("drives.ini",
                   "[Drives]\r\nE=cdrom," + dir.str() + "/disc.iso\r\nF=cdrom," + dir.str() + "/cut.iso\r\n");
    OFSTRUCT of;
    EXPECT_EQ(GetDriveType(4), UINT(DRIVE_REMOTE));
    EXPECT_EQ(OpenFile("E:\\QMMV.SD", &of, OF_EXIST), 5);
    EXPECT_EQ(OpenFile("e:\\movie\\001.mov", &of, OF_EXIST), 5);
    EXPECT_EQ(OpenFile("E:\\MOVIE", &of, OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(GetPrivateProfileInt("Define", "NumMovie", 0, "E:\\QMMV.SD"), 1);
    // A cut image: the letter is there, its disc is not.
    EXPECT_EQ(GetDriveType(5), UINT(DRIVE_REMOTE));
    EXPECT_EQ(OpenFile("F:\\QMMV.SD", &of, OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(GetPrivateProfileInt("Define", "NumMovie", 7, "F:\\QMMV.SD"), 7);
}

// Long names, matched as short ones are: Rock Ridge names (one continued in
// a continuation area) or Joliet's; CP932 paths find their UTF-8 names. The
// names of the other set are not the disc's names.
TEST(DiscImage, RockRidgeAndJolietNames) {
    TestWorld w;
    TempDir dir;
    struct Row {
        const char* path;
        std::string content;  // empty: not found
    } rows[] = {
        {"QMMV.SD", kCatalogue}, {"\\notes of the moor.txt", "notes"}, {"Notes of the Moor.txt", "notes"},
        {kKana.c_str(), "kana"}, {"MOVIE\\001.MOV", "movie"},          {"NOTESOFT.TXT", ""},
        {"Notes of ", ""},
    };
    // A Joliet name beyond U+FFFF (a surrogate pair) and with a lone surrogate.
    const std::string clapper = "\xF0\x9F\x8E\xAC \xEF\xBF\xBD.txt";
    for (Names names : {Names::RockRidge, Names::Joliet}) {
        SCOPED_TRACE(names == Names::RockRidge ? "Rock Ridge" : "Joliet");
        dir.write("named.iso", namedImage(names));
        auto opened = DiscImage::open(dir.str() + "/named.iso");
        ASSERT_TRUE(opened) << opened.error();
        const auto& image = *opened;
        for (const Row& row : rows) {
            SCOPED_TRACE(row.path);
            auto f = image->openFile(row.path);
            ASSERT_EQ(bool(f), !row.content.empty());
            if (f) {
                EXPECT_EQ(readAll(*f), row.content);
            }
        }
        EXPECT_EQ(bool(image->openFile(clapper)), names == Names::Joliet);
    }
}

// Damaged directories cost only what is damaged: a record that runs past
// its sector ends that sector's list, a damaged system-use entry ends its
// area (a name given before it stands, an unfinished one gives way to the
// ISO 9660 name), a symbolic link's components are not read. Each image
// here once made the reader write or read outside its buffers.
TEST(DiscImage, CraftedDirectoriesGiveTheirFilesAndNoMore) {
    TestWorld w;
    TempDir dir;
    const std::string nmTooShort =
        "NM\x07\x01\x00"
        "ABNM\x03X\x01"s;
    const std::string linkTooLong = nm("LINK") + entry("SL",
                                                       "\0\0\xC8"
                                                       "abc"s);
    const std::string notesHead = nm("Notes of ", true);
    using Found = std::vector<std::pair<std::string, std::string>>;
    struct Row {
        const char* name;
        std::string image;
        Found found;     // path and content
        Found notFound;  // paths that must not open
    } rows[] = {
        {"NM of length 3, plain",
         lastRecordRewritten(isoImage(), 18, nmTooShort),
         {{"README", "hello"}, {"QMMV.SD", kCatalogue}, {"MOVIE\\001.MOV", movieBytes()}},
         {{"AB", ""}}},
        {"NM of length 3, Rock Ridge",
         lastRecordRewritten(namedImage(Names::RockRidge), 19, nmTooShort),
         {{"AB", "kana"}, {"Notes of the Moor.txt", "notes"}, {"MOVIE\\001.MOV", "movie"}},
         {{kKana, ""}}},
        {"NM of length 4",
         lastRecordRewritten(namedImage(Names::RockRidge), 19, "NM\x04\x01"s + nm("Z")),
         {{"_.TXT", "kana"}},
         {{"Z", ""}}},
        {"a name past the folder, plain",
         nameRunsPastTheFolder(isoImage(), 18),
         {{"README", "hello"}, {"QMMV.SD", kCatalogue}, {"MOVIE\\001.MOV", movieBytes()}},
         {{"X", ""}}},
        {"a name past the folder, Rock Ridge",
         nameRunsPastTheFolder(namedImage(Names::RockRidge), 19),
         {{kKana, "kana"}, {"Notes of the Moor.txt", "notes"}},
         {{"X", ""}}},
        {"an SL component longer than its entry",
         lastRecordRewritten(namedImage(Names::RockRidge), 19, linkTooLong),
         {{"LINK", "kana"}, {"QMMV.SD", kCatalogue}},
         {}},
        {"an SL component past the folder",
         linkRunsPastTheFolder(namedImage(Names::RockRidge), 20),
         {{"MOVIE\\Z", "kana"}, {"MOVIE\\001.MOV", "movie"}},
         {}},
        {"a continuation past the image",
         namedImage(Names::RockRidge, notesHead + ce(9999, 0, 20)),
         {{"NOTESOFT.TXT", "notes"}},
         {{"Notes of ", ""}}},
        {"a continuation past its sector",
         namedImage(Names::RockRidge, notesHead + ce(23, 2040, 20)),
         {{"NOTESOFT.TXT", "notes"}},
         {}},
        {"a continuation that continues into itself",
         namedImage(Names::RockRidge, notesHead + ce(23, 100, 28), ce(23, 100, 28)),
         {{"NOTESOFT.TXT", "notes"}},
         {}},
        {"a name continued to nowhere",
         namedImage(Names::RockRidge, notesHead),
         {{"NOTESOFT.TXT", "notes"}},
         {{"Notes of ", ""}}},
        {"an entry past its area",
         namedImage(Names::RockRidge,
                    "NM\x20\x01\x00"
                    "abc"s),
         {{"NOTESOFT.TXT", "notes"}},
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        dir.write("crafted.iso", row.image);
        auto opened = DiscImage::open(dir.str() + "/crafted.iso");
        ASSERT_TRUE(opened) << opened.error();
        const auto& image = *opened;
        for (const auto& [path, content] : row.found) {
            SCOPED_TRACE(path);
            auto f = image->openFile(path);
            ASSERT_TRUE(f);
            EXPECT_EQ(readAll(*f), content);
        }
        for (const auto& [path, unused] : row.notFound) EXPECT_FALSE(image->openFile(path)) << path;
    }
}

// drives.ini names something that is neither a folder nor a readable disc
// image: the letter stays, without its disc, and the message says what is
// wrong. Nothing is opened that could wait (a FIFO waits for its writer).
TEST(DiscImage, WhatADriveNamesInsteadOfAFolderIsSaid) {
    TempDir dir;
    ASSERT_EQ(mkfifo((dir.str() + "/fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((dir.str() + "/disc.iso").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((dir.str() + "/data.bin").c_str(), 0600), 0);
    ASSERT_EQ(symlink("loop-b", (dir.str() + "/loop-a").c_str()), 0);
    ASSERT_EQ(symlink("loop-a", (dir.str() + "/loop-b").c_str()), 0);
    dir.write("fifo.cue", "FILE \"data.bin\" BINARY\n  TRACK 01 MODE1/2352\n");
    dir.write("loop.cue", "FILE \"loop-a\" BINARY\n  TRACK 01 MODE1/2352\n");
    struct Row {
        std::string path, said;
    } rows[] = {
        {dir.str() + "/fifo", "of E: is a FIFO, not a regular file or folder"},
        {dir.str() + "/disc.iso", "of E: is a FIFO, not a regular file or folder"},
        {"/dev/zero", "of E: is a character device, not a regular file or folder"},
        {dir.str() + "/loop-a", "of E: cannot be reached (Too many levels of symbolic links)"},
        {dir.str() + "/gone", "of E: is not there"},
        {dir.str() + "/fifo.cue", "data.bin\" is not a regular file; the drive holds no disc"},
        {dir.str() + "/loop.cue", "loop-a\": Too many levels of symbolic links; the drive holds no disc"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        TestWorld w;
        w.windir.write("drives.ini", "[Drives]\r\nE=cdrom," + row.path + "\r\n");
        testing::internal::CaptureStderr();
        EXPECT_EQ(GetDriveType(4), UINT(DRIVE_REMOTE));
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("qmsmov: drives.ini line 2: the "), std::string::npos) << err;
        EXPECT_NE(err.find(row.said), std::string::npos) << err;
        OFSTRUCT of;
        EXPECT_EQ(OpenFile("E:\\QMMV.SD", &of, OF_EXIST), HFILE_ERROR);
    }
}
