// Disc images as drives: a small ISO 9660 volume made here, byte by byte, in
// each sector layout (2048-byte sectors, raw MODE1 and MODE2 sectors, a cue
// sheet), its files found by DOS paths and read; cut and broken images; and
// the image behind a drive letter for OpenFile and the profile reader.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/test_host.h"
#include "win/kernel/drive_file.h"
#include "win/win16.h"

using qms::test::TempDir;
using qms::test::TestWorld;
using qms::win::kernel::DiscImage;
using qms::win::kernel::DriveFile;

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

// One directory record.
std::string record(const std::string& name, uint32_t lba, uint32_t size, bool dir) {
    // A record is 33 fixed bytes plus the name and must have an even length, so a name of even
    // length gets a padding byte. "MOVIE" gives 38 with no padding, and the one-byte names give
    // 34.
    std::string r(33 + name.size() + (name.size() % 2 == 0 ? 1 : 0), '\0');
    // The first byte is the record's length, by which a reader steps to the next record. The zeros
    // left after the last record end the list.
    r[0] = char(r.size());
    both32(r, 2, lba);
    both32(r, 10, size);
    r[18] = 100;  // 2000
    r[19] = 1;
    r[20] = 1;
    // Flag value 2 marks a folder.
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
    // Sectors 0 to 15 stay zero, as the volume descriptors begin at sector 16.
    std::string img(24 * kBlock, '\0');
    std::string pvd(kBlock, '\0');
    pvd[0] = 1;
    std::memcpy(&pvd[1], "CD001", 5);
    pvd[6] = 1;
    both32(pvd, 80, 24);
    both16(pvd, 120, 1);
    both16(pvd, 124, 1);
    both16(pvd, 128, uint16_t(kBlock));
    // The root folder's own record is embedded in the descriptor at offset 156. Its name is a
    // single zero byte, which makes it exactly the 34 bytes copied.
    std::string root = record(std::string(1, '\0'), 18, kBlock, true);
    std::memcpy(&pvd[156], root.data(), 34);
    pvd[881] = 1;
    img.replace(16 * kBlock, kBlock, pvd);
    std::string term(kBlock, '\0');
    term[0] = char(255);
    std::memcpy(&term[1], "CD001", 5);
    term[6] = 1;
    img.replace(17 * kBlock, kBlock, term);
    // A folder starts with two special records, named by the bytes 0 and 1, for itself and its
    // parent. The root is its own parent, so both point at sector 18.
    std::string rootDir = record(std::string(1, '\0'), 18, kBlock, true) + record(std::string(1, '\1'), 18, kBlock, true) +
                          record("MOVIE", 19, kBlock, true) + record("QMMV.SD;1", 20, uint32_t(kCatalogue.size()), false) +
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

}  // namespace

TEST(DiscImage, FilesByDosPathInEveryLayout) {
    TestWorld w;
    TempDir dir;
    struct Row {
        const char* path;
        std::string content;  // empty: not found
        // Set for a file that has a folder record but whose data cannot be reached.
        bool unreadable = false;
    };
    // The ";1" version and the dot of "README.;1" are no part of the DOS name. A path without a
    // leading backslash starts at the root, ".." may return to the root but not climb above it,
    // and folders do not open as files.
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
        std::string why;
        auto image = DiscImage::open(l.file, why);
        ASSERT_TRUE(image) << why;
        for (const Row& row : rows) {
            SCOPED_TRACE(row.path);
            std::string unreadable;
            auto f = image->openFile(row.path, &unreadable);
            // The reason is filled for FAR.MOV, whose record points at sector 500 of a 24-sector
            // image. A name that is merely missing must leave it empty, so callers can tell the
            // two apart.
            EXPECT_EQ(unreadable.empty(), !row.unreadable) << unreadable;
            if (row.content.empty()) {
                EXPECT_FALSE(f);
                continue;
            }
            ASSERT_TRUE(f);
            // A file inside an image has no path of its own on the host.
            EXPECT_FALSE(f->hostPath());
            EXPECT_EQ(f->size(), row.content.size());
            EXPECT_EQ(readAll(*f), row.content);
            char c;
            // Reading exactly at the end gives 0, not an error.
            EXPECT_EQ(f->readAt(f->size(), &c, 1), 0);
        }
    }
}

TEST(DiscImage, BrokenImagesSayWhy) {
    TestWorld w;
    TempDir dir;
    std::string iso = isoImage();
    std::string tooBigRoot = iso;
    // This overwrites the size field, 10 bytes into the root record at offset 156 of sector 16.
    // The image itself keeps its length, so the claimed size must be checked against it.
    both32(tooBigRoot, 16 * kBlock + 156 + 10, 0x7FFFFFFF);
    struct Row {
        const char* name;
        std::string file, bytes, reason;
    } rows[] = {
        {"cut before the volume", "cut.iso", iso.substr(0, 10 * kBlock), "no ISO 9660 volume"},
        {"cut before the root", "root.iso", iso.substr(0, 18 * kBlock), "root folder lies past the end"},
        {"a root folder of 2 GiB", "huge.iso", tooBigRoot, "root folder"},
        {"empty", "empty.iso", "", "no ISO 9660 volume"},
        {"raw MODE1 named MODE2", "wrong.cue", "FILE \"m1.bin\" BINARY\nTRACK 01 MODE2/2352\n",
         "no ISO 9660 volume in its MODE2/2352 track"},
        {"an audio track", "audio.cue", "FILE \"m1.bin\" BINARY\nTRACK 01 AUDIO\n", "not a data track"},
        {"no data file", "gone.cue", "FILE \"gone.bin\" BINARY\nTRACK 01 MODE1/2352\n", "gone.bin"},
        {"no track", "none.cue", "FILE \"m1.bin\" BINARY\n", "names no track"},
    };
    // Written before the loop because several cue rows refer to it. Read as MODE2, its data would
    // be taken from byte 24 instead of 16, so the descriptor does not appear where it belongs.
    dir.write("m1.bin", rawImage(iso, 1));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        dir.write(row.file, row.bytes);
        std::string why;
        EXPECT_FALSE(DiscImage::open(dir.str() + "/" + row.file, why));
        EXPECT_NE(why.find(row.reason), std::string::npos) << why;
    }
}

TEST(DiscImage, BehindADriveLetter) {
    TestWorld w;
    TempDir dir;
    dir.write("disc.iso", isoImage());
    dir.write("cut.iso", isoImage().substr(0, 10 * kBlock));
    w.windir.write("drives.ini", "[Drives]\r\nE=cdrom," + dir.str() + "/disc.iso\r\nF=cdrom," + dir.str() +
                                     "/cut.iso\r\n");
    OFSTRUCT of;
    // Drives count from 0 for A:, so 4 is E:. A cdrom drive reports DRIVE_REMOTE, as the Win16
    // call has no type for CD-ROM.
    EXPECT_EQ(GetDriveType(4), UINT(DRIVE_REMOTE));
    EXPECT_EQ(OpenFile("E:\\QMMV.SD", &of, OF_EXIST), 5);
    EXPECT_EQ(OpenFile("e:\\movie\\001.mov", &of, OF_EXIST), 5);
    EXPECT_EQ(OpenFile("E:\\MOVIE", &of, OF_EXIST), HFILE_ERROR);
    // The default is 0, so a 1 can come only from the catalogue inside the image.
    EXPECT_EQ(GetPrivateProfileInt("Define", "NumMovie", 0, "E:\\QMMV.SD"), 1);
    // A cut image: the letter is there, its disc is not.
    EXPECT_EQ(GetDriveType(5), UINT(DRIVE_REMOTE));
    EXPECT_EQ(OpenFile("F:\\QMMV.SD", &of, OF_EXIST), HFILE_ERROR);
    // With no readable disc the caller's default, 7, comes back.
    EXPECT_EQ(GetPrivateProfileInt("Define", "NumMovie", 7, "F:\\QMMV.SD"), 7);
}
