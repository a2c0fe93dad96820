// SPDX-License-Identifier: GPL-3.0-or-later
// Profile files as Windows reads and writes them: conformance tables for the
// reads, exact bytes for the writes, robustness, concurrency, crash safety and
// the trace.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/file_size_limit.h"
#include "support/test_host.h"
#include "win/win16.h"

namespace fs = std::filesystem;
using qms::test::FileSizeLimit;
using qms::test::TestWorld;

namespace {

// Keys of the settings in code page 932.
const char kSeq[] = "\x95\x5C\x8E\xA6\x8F\x87";                       // 表示順
const char kLoc[] = "\x95\x5C\x8E\xA6\x88\xCA\x92\x75";               // 表示位置
const char kVolume[] = "\x8D\xC4\x90\xB6\x89\xB9\x97\xCA";            // 再生音量
// The second byte of one pair here is 0x5B, which is "[" when read alone. A key line holding it
// must still be taken as a key, so the text has to be walked by characters and not by bytes.
const char kPassword[] = "\x83\x70\x83\x58\x83\x8F\x81\x5B\x83\x68";  // パスワード

// Runs one string read and returns as many bytes as the call reports, not as many as come before
// the first zero. Values with zero bytes inside therefore come back whole, and a wrong count shows
// up as a wrong string. Pass ret to check the count itself.
std::string readString(const char* section, const char* key, const char* def, int size, const char* file,
                       int* ret = nullptr) {
    // The buffer gets eight bytes more than the size given to the call, and at least nine in all,
    // so a size of 0 still has storage behind it. The 0x7F fill makes bytes that the call counted
    // but did not write visible in the result.
    std::vector<char> buf(size_t(size > 0 ? size : 1) + 8, '\x7F');
    int r = GetPrivateProfileString(section, key, def, buf.data(), INT(size), file);
    if (ret) *ret = r;
    return std::string(buf.data(), size_t(r));
}

// A literal with its embedded zero bytes.
template <size_t N>
std::string bytes(const char (&s)[N]) {
    // N includes the zero that the compiler appends to a literal, so N - 1 drops just that one.
    // Zeros written out in the literal stay, including a last one: bytes("k\0") has two bytes.
    return std::string(s, N - 1);
}

// Follows symbolic links, as stat does, so for a link the mode is that of its target. The mask
// keeps the permission, set-id and sticky bits and drops the file type, which lets callers compare
// with plain octal numbers.
mode_t modeOf(const fs::path& p) {
    struct stat st;
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

// Everything a user or another program may have put into control.ini.
const std::string kMixedFile =
    "; written by hand\r\n"
    "orphan=before any section\r\n"
    "[Sect]\r\n"
    "  key1  =  value one  \r\n"
    "Key2=v2\r\n"
    "key2=second\r\n"
    "quoted=\"  q  \"\r\n"
    "single='s'\r\n"
    "mismatch=\"m'\r\n"
    "onequote=\"\r\n"
    "empty=\r\n"
    "noequals\r\n"
    "semi=a;b ; c\r\n"
    ";commented=yes\r\n"
    "tabs=\tx\t\r\n"
    "\t[ Spaced ] text after the bracket\r\n"
    "k=spaced\r\n"
    "[sect]\r\n"
    "key1=duplicate section\r\n"
    "only=in the duplicate\r\n"
    "[\x81\x5D\x83\x5C]\r\n"  // a "]" and a "\" as trail bytes
    "dbcs=section with trail bytes\r\n";

// One string read and its outcome. The field size is the buffer size handed to the call,
// terminator included, while ret counts the copied bytes without the terminator, so ret is at most
// size - 1 in every row.
struct StringRow {
    const char* section;
    const char* key;
    const char* def;
    int size;
    int ret;
    std::string expected;
};

// Counts occurrences by restarting the search one byte after the last hit, so overlapping ones
// count too: "aa" is found twice in "aaa". The trace and warning tests use it to tell "said once"
// from "said at all".
size_t countOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Matches ".tmp-" anywhere in an entry's name and looks at the folder's direct entries, without
// going into subfolders. The failure tests call it to see that a write that gave up also removed
// its half-made file.
bool holdsTemporaries(const fs::path& dir) {
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".tmp-") != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(ProfileRead, ConformanceTable) {
    TestWorld w;
    w.windir.write("control.ini", kMixedFile);
    const StringRow rows[] = {
        /*  0 */ {"Sect", "key1", "dflt", 64, 9, "value one"},
        /*  1 */ {"SECT", "KEY1", "dflt", 64, 9, "value one"},
        /*  2 */ {"  Sect\t", " key1 ", "dflt", 64, 9, "value one"},
        /*  3 */ {"Sect", "key2", "dflt", 64, 2, "v2"},       // the first duplicate wins
        /*  4 */ {"Sect", "quoted", "dflt", 64, 5, "  q  "},  // one pair of quotes removed
        /*  5 */ {"Sect", "single", "dflt", 64, 1, "s"},
        /*  6 */ {"Sect", "mismatch", "dflt", 64, 3, "\"m'"},
        /*  7 */ {"Sect", "onequote", "dflt", 64, 1, "\""},
        /*  8 */ {"Sect", "empty", "dflt", 64, 0, ""},           // present, empty: not the default
        /*  9 */ {"Sect", "noequals", "dflt", 64, 4, "dflt"},    // a line without "=" is no key
        /* 10 */ {"Sect", "semi", "dflt", 64, 7, "a;b ; c"},     // ";" inside a value is text
        /* 11 */ {"Sect", ";commented", "dflt", 64, 4, "dflt"},  // a comment line is no key
        /* 12 */ {"Sect", "tabs", "dflt", 64, 1, "x"},
        /* 13 */ {"Spaced", "k", "dflt", 64, 6, "spaced"},
        /* 14 */ {"Sect", "only", "dflt", 64, 4, "dflt"},  // later duplicate section unreachable
        /* 15 */ {"nosuch", "key1", "dflt", 64, 4, "dflt"},
        /* 16 */ {"Sect", "nosuch", "dflt", 64, 4, "dflt"},
        /* 17 */ {"", "orphan", "dflt", 64, 4, "dflt"},  // lines before the first section
        /* 18 */ {"Sect", "", "dflt", 64, 4, "dflt"},
        /* 19 */ {"Sect", "key1", "dflt", 4, 3, "val"},         // truncated to size - 1
        /* 20 */ {"Sect", "key1", "dflt", 10, 9, "value one"},  // exactly fits
        /* 21 */ {"Sect", "key1", "dflt", 9, 8, "value on"},
        /* 22 */ {"Sect", "key1", "dflt", 1, 0, ""},
        /* 23 */ {"Sect", "nosuch", "dflt  \t", 64, 4, "dflt"},  // trailing blanks of the default go
        /* 24 */ {"Sect", "nosuch", "  two words ", 64, 11, "  two words"},
        /* 25 */ {"Sect", "nosuch", nullptr, 64, 0, ""},
        /* 26 */ {"Sect", "nosuch", "default", 4, 3, "def"},
        /* 27 */ {"\x81\x5D\x83\x5C", "DBCS", "dflt", 64, 24, "section with trail bytes"},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const StringRow& r = rows[i];
        SCOPED_TRACE("row " + std::to_string(i));
        int ret = -99;
        std::string got = readString(r.section, r.key, r.def, r.size, "control.ini", &ret);
        EXPECT_EQ(ret, r.ret);
        EXPECT_EQ(got, r.expected);
    }
}

TEST(ProfileRead, BufferOfSizeZeroIsUntouched) {
    TestWorld w;
    w.windir.write("control.ini", kMixedFile);
    // The word and its terminator fill all eight bytes, so any byte the call stored would show in
    // the comparison below.
    char buf[8] = "kumquat";
    // With size 0 there is no room even for a terminator, so the call must return 0 and store
    // nothing. That differs from size 1 in the conformance table, where an empty string is
    // written.
    EXPECT_EQ(GetPrivateProfileString("Sect", "key1", "dflt", buf, 0, "control.ini"), 0);
    EXPECT_STREQ(buf, "kumquat");
    // A null buffer is refused whatever size goes with it: the result is 0 and nothing is written
    // through the pointer.
    EXPECT_EQ(GetPrivateProfileString("Sect", "key1", "dflt", nullptr, 10, "control.ini"), 0);
}

TEST(ProfileRead, KeyNamesAndSectionNames) {
    TestWorld w;
    w.windir.write("control.ini", kMixedFile);
    char buf[200];
    // A null key asks for the section's key names in place of a value. The section is spelled in
    // lower case here, so the listing has to find it with the same folding as a value read.
    int ret = GetPrivateProfileString("sect", nullptr, "dflt", buf, sizeof buf, "control.ini");
    // Names come in file order and in the file's own spelling, each followed by a zero. The second
    // "key2" is missing because its name is already listed, and "noequals" and ";commented" are
    // missing because neither line is a key.
    const std::string keys = bytes("key1\0Key2\0quoted\0single\0mismatch\0onequote\0empty\0semi\0tabs\0");
    ASSERT_EQ(ret, int(keys.size()));
    // Compares one byte beyond the returned count: the count covers the zero after each name but
    // not the extra zero that closes the list.
    EXPECT_EQ(std::string(buf, size_t(ret) + 1), keys + std::string(1, '\0'));

    ret = GetPrivateProfileString(nullptr, "ignored", "dflt", buf, sizeof buf, "control.ini");
    // The name is "Spaced" although the header reads "[ Spaced ]" with text behind it, and the
    // later "[sect]" does not appear because it repeats "Sect" in another case.
    const std::string sections = bytes("Sect\0Spaced\0\x81\x5D\x83\x5C\0");
    ASSERT_EQ(ret, int(sections.size()));
    EXPECT_EQ(std::string(buf, size_t(ret) + 1), sections + std::string(1, '\0'));

    // Too small: the list is cut and ends with two zeros; the result is size - 2.
    std::memset(buf, 'z', sizeof buf);
    // Here "key1" and "Key2" with their zeros take exactly 10 bytes, and the two closing zeros
    // fill the 12. The buffer was filled with 'z' first, so those zeros can only come from the
    // call.
    ret = GetPrivateProfileString("Sect", nullptr, "dflt", buf, 12, "control.ini");
    EXPECT_EQ(ret, 10);
    EXPECT_EQ(std::string(buf, 12), std::string("key1\0Key2\0\0\0", 12));
    // With 8 bytes the cut falls inside the second name: "key1", its zero and "K" make 6 bytes,
    // then two zeros. The previous call left "ey" in those last two places, so they have to be
    // overwritten.
    ret = GetPrivateProfileString("Sect", nullptr, "dflt", buf, 8, "control.ini");
    EXPECT_EQ(ret, 6);
    EXPECT_EQ(std::string(buf, 8), std::string("key1\0K\0\0", 8));

    // A missing section lists nothing.
    ret = GetPrivateProfileString("nosuch", nullptr, "dflt", buf, sizeof buf, "control.ini");
    // The default text plays no part when names are listed: a section that is not there gives 0
    // and not "dflt". Both leading bytes are zero, so a caller that walks the list stops at once.
    EXPECT_EQ(ret, 0);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(buf[1], 0);
}

// The default is signed and the expected result unsigned because the call itself has those types,
// so a negative default or value comes back as its 16-bit pattern.
struct IntRow {
    const char* key;
    INT def;
    UINT expected;
};

TEST(ProfileRead, IntegerTable) {
    TestWorld w;
    w.windir.write("control.ini",
                   "[Int]\r\n"
                   "lead=  12abc\r\n"
                   "minus=-5\r\n"
                   "empty=\r\n"
                   "big=99999\r\n"
                   "max=65535\r\n"
                   "min=-32768\r\n"
                   "below=-40000\r\n"
                   "word=abc\r\n"
                   "quoted=\"7\"\r\n"
                   "plus=+3\r\n"
                   "hex=0x10\r\n"
                   "huge=4294967297\r\n"
                   "digits=000000000000000000000000042\r\n"
                   "inner=1 2\r\n"
                   "sign=-\r\n");
    const IntRow rows[] = {
        /*  0 */ {"lead", 0, 12},
        /*  1 */ {"minus", 0, 65531},  // -5 as a 16-bit UINT
        /*  2 */ {"empty", 9, 0},      // present but empty: 0 (Windows 3.1), not the default
        /*  3 */ {"big", 0, 65535},    // above 65535: 65535
        /*  4 */ {"max", 0, 65535},
        /*  5 */ {"min", 0, 32768},
        /*  6 */ {"below", 0, 32768},  // below -32768: -32768
        /*  7 */ {"word", 9, 0},       // no leading digit: 0
        /*  8 */ {"quoted", 0, 7},
        /*  9 */ {"plus", 0, 3},
        /* 10 */ {"hex", 0, 0},
        /* 11 */ {"huge", 0, 65535},
        /* 12 */ {"digits", 0, 42},
        /* 13 */ {"inner", 0, 1},
        /* 14 */ {"sign", 5, 0},
        /* 15 */ {"missing", 42, 42},
        /* 16 */ {"missing", -1, 65535},  // the default as a 16-bit UINT
        /* 17 */ {"MINUS", 0, 65531},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_EQ(GetPrivateProfileInt("Int", rows[i].key, rows[i].def, "control.ini"), rows[i].expected);
    }
    EXPECT_EQ(GetPrivateProfileInt("nosuch", "minus", 3, "control.ini"), 3u);
    EXPECT_EQ(GetPrivateProfileInt(nullptr, "minus", 3, "control.ini"), 3u);
    EXPECT_EQ(GetPrivateProfileInt("Int", nullptr, 3, "control.ini"), 3u);
    EXPECT_EQ(GetPrivateProfileInt("Int", "minus", 3, "nosuch.ini"), 3u);
}

TEST(ProfileRead, JapaneseKeysByteForByte) {
    TestWorld w;
    // The keys are joined in as raw bytes, so what the reader meets is exactly what a program
    // passing the same bytes asks for, with no conversion of the source text in between.
    std::string file = std::string("[ScreenSaver.QuellMoor Movie]\r\n") + kSeq + "=1\r\n" + kLoc + "=2\r\n" +
                       kVolume + "=7\r\nMovieNo=3\r\nPWProtected=1\r\n";
    w.windir.write("control.ini", file);
    EXPECT_EQ(GetPrivateProfileInt("ScreenSaver.QuellMoor Movie", kSeq, 0, "control.ini"), 1u);
    EXPECT_EQ(GetPrivateProfileInt("ScreenSaver.QuellMoor Movie", kLoc, 0, "control.ini"), 2u);
    EXPECT_EQ(GetPrivateProfileInt("screensaver.quellmoor movie", kVolume, 5, "control.ini"), 7u);
    // The 0x5C trail byte is part of the name, not a separator: a prefix is no match.
    EXPECT_EQ(GetPrivateProfileInt("ScreenSaver.QuellMoor Movie", "\x95\x5C", 99, "control.ini"), 99u);
}

TEST(ProfileRead, TrailByteLettersStayDistinct) {
    TestWorld w;
    // 0x83 0x41 and 0x83 0x61 differ only in a trail byte that is 'A' or 'a'.
    ASSERT_TRUE(WritePrivateProfileString("S", "\x83\x41", "upper", "control.ini"));
    ASSERT_TRUE(WritePrivateProfileString("S", "\x83\x61", "lower", "control.ini"));
    EXPECT_EQ(w.windir.read("control.ini"), "[S]\r\n\x83\x41=upper\r\n\x83\x61=lower\r\n");
    EXPECT_EQ(readString("S", "\x83\x41", "", 32, "control.ini"), "upper");
    EXPECT_EQ(readString("S", "\x83\x61", "", 32, "control.ini"), "lower");
    // Single-byte letters after a half-width katakana do fold.
    ASSERT_TRUE(WritePrivateProfileString("S",
                                          "\xB1"
                                          "b",
                                          "kana", "control.ini"));
    EXPECT_EQ(readString("s",
                         "\xB1"
                         "B",
                         "", 32, "control.ini"),
              "kana");
}

TEST(ProfileRead, LineEndings) {
    TestWorld w;
    // Three ways a line may end besides the usual one: a line feed alone, a carriage return alone,
    // and the end of the file. In the last file "y=2" has no break behind it and must still count
    // as a full line.
    w.windir.write("lf.ini", "[A]\nx=1\ny=2\n");
    w.windir.write("cr.ini", "[A]\rx=1\ry=2\r");
    w.windir.write("none.ini", "[A]\r\nx=1\r\ny=2");
    for (const char* f : {"lf.ini", "cr.ini", "none.ini"}) {
        SCOPED_TRACE(f);
        EXPECT_EQ(GetPrivateProfileInt("A", "x", 0, f), 1u);
        EXPECT_EQ(GetPrivateProfileInt("A", "y", 0, f), 2u);
    }
}

TEST(ProfileRead, FilesThatCannotBeReadGiveDefaults) {
    TestWorld w;
    // Missing.
    EXPECT_EQ(readString("A", "x", "dflt", 16, "missing.ini"), "dflt");
    // A directory.
    fs::create_directory(w.windir.path() / "dir.ini");
    // The folder exists under the requested name, so this goes past a mere "does it exist" check:
    // something that is not a regular file is treated like a missing one.
    EXPECT_EQ(GetPrivateProfileInt("A", "x", 7, "dir.ini"), 7u);
    // A FIFO must not block the read.
    ASSERT_EQ(::mkfifo((w.windir.path() / "fifo.ini").c_str(), 0600), 0);
    // Opening a FIFO for reading normally waits for a writer, and there is none here, so a plain
    // blocking open would hang the whole test run instead of failing it.
    EXPECT_EQ(GetPrivateProfileInt("A", "x", 7, "fifo.ini"), 7u);
    // No file name, an empty one, a path without a drive that is rooted, a drive that does not exist.
    EXPECT_EQ(GetPrivateProfileInt("A", "x", 7, nullptr), 7u);
    EXPECT_EQ(GetPrivateProfileInt("A", "x", 7, ""), 7u);
    EXPECT_EQ(GetPrivateProfileInt("A", "x", 7, "\\control.ini"), 7u);
    EXPECT_EQ(GetPrivateProfileInt("A", "x", 7, "Q:\\control.ini"), 7u);
}

TEST(ProfileRead, UnreadableFileGivesDefaults) {
    // The permission bits removed below do not stop root from reading, so under root the value 1
    // would come back and the check would fail for no fault of the reader.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    TestWorld w;
    auto p = w.windir.write("secret.ini", "[A]\r\nx=1\r\n");
    fs::permissions(p, fs::perms::none);
    EXPECT_EQ(GetPrivateProfileInt("A", "x", 7, "secret.ini"), 7u);
}

TEST(ProfileRead, BinaryJunkAndHugeLines) {
    TestWorld w;
    std::mt19937 rng(1234);
    std::string junk;
    for (int i = 0; i < 50000; ++i) junk += char(rng() & 0xFF);
    w.windir.write("junk.ini", junk);
    EXPECT_EQ(readString("A", "x", "dflt", 16, "junk.ini"), "dflt");
    char list[64];
    GetPrivateProfileString(nullptr, nullptr, "", list, sizeof list, "junk.ini");  // no crash

    std::string huge = "[A]\r\nbig=" + std::string(100000, 'v') + "\r\n" + std::string(100000, '[') + "\r\nx=5\r\n";
    w.windir.write("huge.ini", huge);
    EXPECT_EQ(GetPrivateProfileInt("A", "x", 0, "huge.ini"), 5u);
    int ret = 0;
    std::string big = readString("A", "big", "", 40, "huge.ini", &ret);
    EXPECT_EQ(ret, 39);
    EXPECT_EQ(big, std::string(39, 'v'));
    // Zero bytes inside a file.
    w.windir.write("zero.ini", std::string("[A]\r\nz=a\0b\r\nx=3\r\n", 17));
    EXPECT_EQ(GetPrivateProfileInt("A", "x", 0, "zero.ini"), 3u);
    EXPECT_EQ(readString("A", "z", "", 16, "zero.ini"), std::string("a\0b", 3));
}

TEST(ProfileRead, FileNamesMatchWithoutRegardToCase) {
    TestWorld w;
    w.windir.write("CONTROL.INI", "[A]\r\nx=4\r\n");
    // The file on disk is in capitals and the name asked for is not. Where the file system tells
    // case apart, opening the name as given finds nothing, so the folder has to be searched.
    EXPECT_EQ(GetPrivateProfileInt("A", "x", 0, "control.ini"), 4u);
}

TEST(ProfileRead, SeesChangesMadeBehindItsBack) {
    TestWorld w;
    w.windir.write("control.ini", "[A]\r\nx=1\r\n");
    EXPECT_EQ(GetPrivateProfileInt("A", "x", 0, "control.ini"), 1u);
    w.windir.write("control.ini", "[A]\r\nx=22\r\n");
    // The file was replaced without going through the profile calls, so nothing announced the
    // change. Whatever is kept from an earlier read has to be checked against the file on each
    // call, and the removal below must be noticed in the same way.
    EXPECT_EQ(GetPrivateProfileInt("A", "x", 0, "control.ini"), 22u);
    fs::remove(w.windir.path() / "control.ini");
    EXPECT_EQ(GetPrivateProfileInt("A", "x", 9, "control.ini"), 9u);
}

// ---- Writes ----------------------------------------------------------------------

TEST(ProfileWrite, NewFileExactBytesAndMode) {
    TestWorld w;
    EXPECT_TRUE(WritePrivateProfileString("App", "key", "string", "control.ini"));
    EXPECT_EQ(w.windir.read("control.ini"), "[App]\r\nkey=string\r\n");
    // A file made by a write starts out readable by its owner alone, whatever the umask would
    // allow. The password is kept in this file, so a wider starting mode would expose it.
    EXPECT_EQ(modeOf(w.windir.path() / "control.ini"), 0600u);
    // No temporary file is left beside it.
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(w.windir.path())) names.push_back(e.path().filename().string());
    // The lock file may stay between writes, which is why it is accepted here and in the
    // killed-writer test. Any other name would be a leftover of the write.
    for (const auto& n : names) EXPECT_TRUE(n == "control.ini" || n == ".control.ini.lock") << n;
}

TEST(ProfileWrite, BuildsUpAFileAsWindowsDoes) {
    TestWorld w;
    const char* f = "test.ini";
    EXPECT_TRUE(WritePrivateProfileString("App1", "key1", "string1", f));
    EXPECT_TRUE(WritePrivateProfileString("App1", "key2", "string2", f));
    EXPECT_TRUE(WritePrivateProfileString("App1", "key3", "string3", f));
    EXPECT_TRUE(WritePrivateProfileString("App2", "key4", "string4", f));
    EXPECT_TRUE(WritePrivateProfileString("App3", "key5", "string5", f));
    EXPECT_EQ(w.windir.read(f),
              "[App1]\r\nkey1=string1\r\nkey2=string2\r\nkey3=string3\r\n"
              "[App2]\r\nkey4=string4\r\n[App3]\r\nkey5=string5\r\n");
    // A null value deletes the key; deleting it again succeeds and changes nothing.
    EXPECT_TRUE(WritePrivateProfileString("App1", "key2", nullptr, f));
    // The key is already gone, so this call has nothing to do and must still report success. The
    // file comparison that follows covers both calls.
    EXPECT_TRUE(WritePrivateProfileString("App1", "key2", nullptr, f));
    EXPECT_EQ(w.windir.read(f),
              "[App1]\r\nkey1=string1\r\nkey3=string3\r\n[App2]\r\nkey4=string4\r\n[App3]\r\nkey5=string5\r\n");
    // A null key deletes the section, whatever the value.
    EXPECT_TRUE(WritePrivateProfileString("App1", nullptr, "string1", f));
    EXPECT_EQ(w.windir.read(f), "[App2]\r\nkey4=string4\r\n[App3]\r\nkey5=string5\r\n");
    EXPECT_TRUE(WritePrivateProfileString("app2", nullptr, nullptr, f));
    EXPECT_EQ(w.windir.read(f), "[App3]\r\nkey5=string5\r\n");
    EXPECT_TRUE(WritePrivateProfileString("App3", "key5", nullptr, f));
    // Removing the last key leaves the header standing. A section goes away only when the call is
    // made with a null key.
    EXPECT_EQ(w.windir.read(f), "[App3]\r\n");
    // An empty value stays a key with nothing after "=".
    EXPECT_TRUE(WritePrivateProfileString("App3", "key6", "", f));
    EXPECT_EQ(w.windir.read(f), "[App3]\r\nkey6=\r\n");
}

TEST(ProfileWrite, NullSectionOrRefusedTextsWriteNothing) {
    TestWorld w;
    // Without a section there is no place to write or delete, so the call fails whatever the other
    // arguments are. It must do so before any file is made, as the check two lines on shows.
    EXPECT_FALSE(WritePrivateProfileString(nullptr, "key", "string", "control.ini"));
    EXPECT_FALSE(WritePrivateProfileString(nullptr, nullptr, nullptr, "control.ini"));
    EXPECT_FALSE(fs::exists(w.windir.path() / "control.ini"));
    // Deleting in a file that is not there creates nothing.
    EXPECT_TRUE(WritePrivateProfileString("App", "key", nullptr, "control.ini"));
    EXPECT_TRUE(WritePrivateProfileString("App", nullptr, nullptr, "control.ini"));
    EXPECT_FALSE(fs::exists(w.windir.path() / "control.ini"));
    // Each text refused from here on would read back as something else. A line break in a value
    // would start a new line, "k=y" would come back as key "k" with the value "y=v", "[k" would
    // look like a header and ";k" like a comment.
    EXPECT_FALSE(WritePrivateProfileString("App", "key", "two\r\nlines", "control.ini"));
    EXPECT_FALSE(WritePrivateProfileString("App", "k=y", "v", "control.ini"));
    EXPECT_FALSE(WritePrivateProfileString("App", "[k", "v", "control.ini"));
    EXPECT_FALSE(WritePrivateProfileString("App", ";k", "v", "control.ini"));
    // The header would be closed by the first "]", so "[A]pp]" would be read as section "A"
    // followed by stray text, and the value would land in a section the caller did not name.
    EXPECT_FALSE(WritePrivateProfileString("A]pp", "k", "v", "control.ini"));
    EXPECT_FALSE(WritePrivateProfileString("", "k", "v", "control.ini"));
    // Blanks around a key name are ignored, so a key made of blanks is the same as an empty one
    // and could not be found again.
    EXPECT_FALSE(WritePrivateProfileString("App", "  ", "v", "control.ini"));
    EXPECT_FALSE(WritePrivateProfileString("App", "k", "v", nullptr));
    EXPECT_FALSE(WritePrivateProfileString("App", "k", "v", ""));
    EXPECT_FALSE(fs::exists(w.windir.path() / "control.ini"));
    // A section name ending in a lead byte would read its "]" as the trail byte.
    EXPECT_FALSE(WritePrivateProfileString("App\x81", "k", "v", "control.ini"));
    EXPECT_FALSE(fs::exists(w.windir.path() / "control.ini"));
    // A "]" that is a trail byte is fine in a section name.
    EXPECT_TRUE(WritePrivateProfileString("\x81\x5D", "k", "v", "control.ini"));
    EXPECT_EQ(readString("\x81\x5D", "k", "", 8, "control.ini"), "v");
}

TEST(ProfileWrite, KeepsEveryUntouchedLine) {
    TestWorld w;
    w.windir.write("control.ini", kMixedFile);
    // The key is asked for in capitals, but the rewritten line keeps the file's spelling "key1".
    // The blanks around the old name and value are not kept, since the line is written anew as
    // name, "=" and value.
    EXPECT_TRUE(WritePrivateProfileString("SECT", "KEY1", "new", "control.ini"));
    std::string expected = kMixedFile;
    const std::string old = "  key1  =  value one  \r\n";
    // The expected text is made by one edit to the original, so the comparison covers each byte of
    // the comments, odd headers and duplicate sections around the changed line.
    expected.replace(expected.find(old), old.size(), "key1=new\r\n");
    EXPECT_EQ(w.windir.read("control.ini"), expected);

    // A new key goes after the last key of the first section of that name.
    EXPECT_TRUE(WritePrivateProfileString("Sect", "added", "1", "control.ini"));
    const std::string after = "tabs=\tx\t\r\n";
    // The new line belongs between "tabs", the last key of "[Sect]", and the "[ Spaced ]" header.
    // Putting it at the end of the file would place it under the last section, where a read of
    // "Sect" would not find it.
    expected.insert(expected.find(after) + after.size(), "added=1\r\n");
    EXPECT_EQ(w.windir.read("control.ini"), expected);

    // A new section goes at the end.
    EXPECT_TRUE(WritePrivateProfileString("New", "k", "v", "control.ini"));
    expected += "[New]\r\nk=v\r\n";
    EXPECT_EQ(w.windir.read("control.ini"), expected);
    EXPECT_EQ(readString("Sect", "key1", "", 16, "control.ini"), "new");
    EXPECT_EQ(readString("Sect", "key2", "", 16, "control.ini"), "v2");
}

TEST(ProfileWrite, ReplacingTheSameValueLeavesTheFileAlone) {
    TestWorld w;
    // The blanks matter: the line reads as "1" but is not spelled as a write would spell it.
    // Rewriting it would therefore change the file even though the value stays the same.
    auto p = w.windir.write("control.ini", "[A]\r\n x = 1 \r\n");
    struct stat before, after;
    ASSERT_EQ(::stat(p.c_str(), &before), 0);
    EXPECT_TRUE(WritePrivateProfileString("A", "x", "1", "control.ini"));
    ASSERT_EQ(::stat(p.c_str(), &after), 0);
    // A file replaced by renaming a new one over it gets another inode number, so an equal number
    // shows that no replacement took place, which equal contents alone would not.
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(w.windir.read("control.ini"), "[A]\r\n x = 1 \r\n");
}

// Each row writes keys into a file as it stands and checks the whole file after.
struct LineBreakCase {
    const char* name;
    const char* before;
    std::vector<std::array<const char*, 3>> writes;  // section, key, value
    const char* after;
};

const LineBreakCase kLineBreakCases[] = {
    {"lf file",
     "[A]\nx=1\n\n; note\n[B]\ny=2\n",
     {{"A", "z", "3"}, {"C", "w", "4"}},
     "[A]\nx=1\nz=3\n\n; note\n[B]\ny=2\n[C]\nw=4\n"},
    {"no end: new key", "[A]\r\nx=1", {{"A", "y", "2"}}, "[A]\r\nx=1\r\ny=2\r\n"},
    {"no end: new section", "[A]\r\nx=1", {{"B", "y", "2"}}, "[A]\r\nx=1\r\n[B]\r\ny=2\r\n"},
    {"header only", "[A]", {{"A", "y", "2"}}, "[A]\r\ny=2\r\n"},
    {"empty file", "", {{"A", "y", "2"}}, "[A]\r\ny=2\r\n"},
    // Replacing a value on a last line without a line break keeps it without one.
    {"replace on the last line", "[A]\r\nx=1", {{"A", "x", "9"}}, "[A]\r\nx=9"},
};

TEST(ProfileWrite, LineBreaksFollowTheFile) {
    for (const LineBreakCase& c : kLineBreakCases) {
        SCOPED_TRACE(c.name);
        // A new world for each case keeps one case's file, and anything remembered about it, from
        // reaching the next, although all of them use the name "case.ini".
        TestWorld w;
        w.windir.write("case.ini", c.before);
        for (const auto& [section, key, value] : c.writes)
            EXPECT_TRUE(WritePrivateProfileString(section, key, value, "case.ini")) << section << "." << key;
        EXPECT_EQ(w.windir.read("case.ini"), c.after);
    }
}

TEST(ProfileWrite, DeletingASectionTakesItsLinesUpToTheNext) {
    TestWorld w;
    // Two sections differ only in case, with "[B]" between them. The delete must take the first
    // one with its comment and blank line, and leave the second, which was hidden until then.
    w.windir.write("control.ini", "; top\r\n[A]\r\nx=1\r\n; about A\r\n\r\n[B]\r\ny=2\r\n[a]\r\nz=3\r\n");
    EXPECT_TRUE(WritePrivateProfileString("a", nullptr, nullptr, "control.ini"));
    EXPECT_EQ(w.windir.read("control.ini"), "; top\r\n[B]\r\ny=2\r\n[a]\r\nz=3\r\n");
    // The duplicate is reachable now.
    EXPECT_EQ(GetPrivateProfileInt("A", "z", 0, "control.ini"), 3u);
}

TEST(ProfileWrite, SettingsKeysStandAsTheirBytes) {
    TestWorld w;
    const char* app = "ScreenSaver.QuellMoor Movie";
    EXPECT_TRUE(WritePrivateProfileString(app, kSeq, "1", "control.ini"));
    EXPECT_TRUE(WritePrivateProfileString(app, kLoc, "2", "control.ini"));
    EXPECT_TRUE(WritePrivateProfileString(app, kVolume, "5", "control.ini"));
    // The value ends in the byte 0x5C, which is a backslash when it stands alone. It has to be
    // stored and read back as it is, neither escaped nor dropped.
    EXPECT_TRUE(WritePrivateProfileString("Screen Saver", kPassword, "\x91\xE0\x5C", "control.ini"));
    EXPECT_EQ(w.windir.read("control.ini"),
              "[ScreenSaver.QuellMoor Movie]\r\n"
              "\x95\x5C\x8E\xA6\x8F\x87=1\r\n"
              "\x95\x5C\x8E\xA6\x88\xCA\x92\x75=2\r\n"
              "\x8D\xC4\x90\xB6\x89\xB9\x97\xCA=5\r\n"
              "[Screen Saver]\r\n"
              "\x83\x70\x83\x58\x83\x8F\x81\x5B\x83\x68=\x91\xE0\x5C\r\n");
    EXPECT_EQ(GetPrivateProfileInt(app, kSeq, 0, "control.ini"), 1u);
    EXPECT_EQ(GetPrivateProfileInt(app, kLoc, 0, "control.ini"), 2u);
    EXPECT_EQ(readString("Screen Saver", kPassword, "", 21, "control.ini"), "\x91\xE0\x5C");
}

TEST(ProfileWrite, KeepsTheModeAndWritesThroughSymbolicLinks) {
    TestWorld w;
    auto p = w.windir.write("control.ini", "[A]\r\nx=1\r\n");
    ::chmod(p.c_str(), 0640);
    // The mode was set to 0640 before this write. Since a new file starts at 0600, a write that
    // puts a fresh file in place has to carry the old mode over, or the group would lose its
    // access.
    EXPECT_TRUE(WritePrivateProfileString("A", "x", "2", "control.ini"));
    EXPECT_EQ(modeOf(p), 0640u);

    auto real = w.windir.write("real.ini", "[A]\r\nx=1\r\n");
    fs::create_symlink("real.ini", w.windir.path() / "link.ini");
    // The link has a relative target, so it has to be resolved from the folder that holds the
    // link. Renaming a new file over "link.ini" itself would turn the link into a plain file and
    // leave "real.ini" with the old value.
    EXPECT_TRUE(WritePrivateProfileString("A", "x", "3", "link.ini"));
    EXPECT_TRUE(fs::is_symlink(w.windir.path() / "link.ini"));
    EXPECT_EQ(w.windir.read("real.ini"), "[A]\r\nx=3\r\n");
}

TEST(ProfileWrite, CreatesTheWindowsFolderOwnerOnly) {
    qms::test::TestHost host;
    qms::test::TempDir top;
    // Neither "config" nor "qmsmov" exists yet, so both levels have to be made, not just the last
    // one.
    std::string windir = (top.path() / "config" / "qmsmov").string();
    qms::win::Context c(host, windir);
    c.trace().setSink(nullptr);
    qms::win::ContextScope scope(c);
    // The first call is a read, and the folder must be there once it returns. Programs may thus
    // count on the folder before they have written any setting.
    EXPECT_EQ(GetPrivateProfileInt("A", "x", 4, "control.ini"), 4u);
    EXPECT_TRUE(fs::is_directory(windir));
    EXPECT_EQ(modeOf(windir), 0700u);
    EXPECT_TRUE(WritePrivateProfileString("A", "x", "5", "control.ini"));
    EXPECT_EQ(GetPrivateProfileInt("A", "x", 4, "control.ini"), 5u);
}

TEST(ProfileWrite, FailsIntoADirectoryOrAnUnwritableFolder) {
    TestWorld w;
    fs::create_directory(w.windir.path() / "dir.ini");
    EXPECT_FALSE(WritePrivateProfileString("A", "x", "1", "dir.ini"));
    EXPECT_TRUE(fs::is_directory(w.windir.path() / "dir.ini"));
    if (::geteuid() == 0) return;  // root writes everywhere
    w.windir.write("control.ini", "[A]\r\nx=1\r\n");
    // This takes the write permission from the folder while "control.ini" stays writable by its
    // owner. The write must fail all the same, because its lock file and replacement have to be
    // created in the folder.
    fs::permissions(w.windir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(WritePrivateProfileString("A", "x", "2", "control.ini"));
    // Gives the owner full access again, without which the entries of the folder could not be
    // deleted when the test ends.
    fs::permissions(w.windir.path(), fs::perms::owner_all);
    EXPECT_EQ(w.windir.read("control.ini"), "[A]\r\nx=1\r\n");
}

// Writers in separate processes, each its own key, all in one file: none
// loses another's keys because each re-reads the file under the lock.
TEST(ProfileWrite, ConcurrentWritersLoseNothing) {
    TestWorld w;
    w.windir.write("control.ini", "[Other]\r\nkeep=me\r\n");
    const int writers = 6, rounds = 40;
    std::vector<pid_t> children;
    for (int k = 0; k < writers; ++k) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child works with its copy of the parent's state and leaves through _exit, which
        // skips destructors and exit handlers. Returning normally would destroy the child's copy
        // of w and carry on with the remaining tests in a second process.
        if (pid == 0) {
            std::string key = "writer" + std::to_string(k);
            bool ok = true;
            for (int r = 1; r <= rounds; ++r) {
                // The call stands before "&& ok" so that all 40 rounds are written even after one
                // has failed; the other way round, the first failure would stop the remaining
                // writes.
                ok = WritePrivateProfileString("Race", key.c_str(), std::to_string(r).c_str(), "control.ini") && ok;
            }
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    // All children have to be finished before the values are read, or a key could still hold an
    // earlier round. The wait also turns a failed write in a child into a failure here.
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int k = 0; k < writers; ++k) {
        std::string key = "writer" + std::to_string(k);
        // Each key must hold 40, its writer's last round. A writer that put back a file it had
        // read before another's change would leave a lower number or no key at all.
        EXPECT_EQ(GetPrivateProfileInt("Race", key.c_str(), 0, "control.ini"), UINT(rounds)) << key;
    }
    EXPECT_EQ(readString("Other", "keep", "", 8, "control.ini"), "me");
}

// Readers never see a half-written file while a writer works, and a writer
// killed at any moment leaves either the old or the new file, whole.
TEST(ProfileWrite, KilledWriterLeavesTheFileWhole) {
    TestWorld w;
    const std::string a(300000, 'a'), b(300000, 'b');
    const std::string head = "; keep\r\n[Other]\r\nk=v\r\n[Big]\r\nvalue=";
    const std::string withA = head + a + "\r\n", withB = head + b + "\r\n";
    w.windir.write("control.ini", withA);
    for (int attempt = 0; attempt < 4; ++attempt) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int r = 0;; ++r) WritePrivateProfileString("Big", "value", (r % 2 ? a : b).c_str(), "control.ini");
        }
        // Read while it writes until both versions were seen a few times.
        int seenA = 0, seenB = 0, reads = 0;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while ((seenA < 3 || seenB < 3) && std::chrono::steady_clock::now() < deadline) {
            std::string now = w.windir.read("control.ini");
            ++reads;
            if (now == withA)
                ++seenA;
            else if (now == withB)
                ++seenB;
            else
                ADD_FAILURE() << "a reader saw " << now.size() << " bytes, neither version";
            if (HasFailure()) break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500 * attempt));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_FALSE(HasFailure()) << "attempt " << attempt;
        EXPECT_GE(seenB, 1) << "the writer never wrote";
        std::string now = w.windir.read("control.ini");
        EXPECT_TRUE(now == withA || now == withB) << "attempt " << attempt << ": " << now.size() << " bytes";
    }
    // The next write clears what the killed writers left behind.
    EXPECT_TRUE(WritePrivateProfileString("Big", "value", "short", "control.ini"));
    for (auto& e : fs::directory_iterator(w.windir.path())) {
        std::string n = e.path().filename().string();
        EXPECT_TRUE(n == "control.ini" || n == ".control.ini.lock") << n;
    }
    EXPECT_EQ(w.windir.read("control.ini"), head + "short\r\n");
}

// ---- Drive paths -------------------------------------------------------------------

TEST(ProfileFiles, ThroughADriveLetter) {
    TestWorld w;
    qms::test::TempDir disc;
    disc.write("QMMV.SD", "[Define]\r\nNumMovie=3\r\n");
    // The drive list is itself a profile file in the Windows folder: the key is the drive letter,
    // and the value holds the drive's kind, a comma and the folder that stands for its root.
    w.windir.write("drives.ini", "[Drives]\r\nE=cdrom," + disc.str() + "\r\n");
    EXPECT_EQ(GetPrivateProfileInt("Define", "NumMovie", 0, "E:\\QMMV.SD"), 3u);
    // Drive letter, file name, section and key all differ in case from what is stored, and all
    // four must match.
    EXPECT_EQ(GetPrivateProfileInt("define", "nummovie", 0, "e:\\qmmv.sd"), 3u);
    // No entry maps "F", so the path leads nowhere and the default 0 comes back. Taking the file
    // name alone would find nothing either, but falling back to "E" would give 3.
    EXPECT_EQ(GetPrivateProfileInt("Define", "NumMovie", 0, "F:\\QMMV.SD"), 0u);
    EXPECT_TRUE(WritePrivateProfileString("Define", "Note", "x", "E:\\NEW.INI"));
    EXPECT_EQ(disc.read("NEW.INI"), "[Define]\r\nNote=x\r\n");
}

// ---- Trace -------------------------------------------------------------------------

TEST(ProfileTrace, EveryCallWithItsArgumentsAndResult) {
    TestWorld w;
    w.context->trace().enable("profile");
    WritePrivateProfileString("ScreenSaver.QuellMoor Movie", kSeq, "1", "control.ini");
    GetPrivateProfileInt("ScreenSaver.QuellMoor Movie", kSeq, 0, "control.ini");
    char buf[16];
    GetPrivateProfileString("ScreenSaver.QuellMoor Movie", "MovieNo", "none", buf, sizeof buf, "control.ini");
    WritePrivateProfileString(nullptr, "k", "v", "control.ini");
    // The key was passed in code page 932 and is expected in the trace as UTF-8, the encoding of
    // this source. Names are thus converted for the trace alone; the file keeps the original
    // bytes.
    EXPECT_NE(w.traceText.find("profile: WritePrivateProfileString(\"ScreenSaver.QuellMoor Movie\", \"表示順\", "
                               "\"1\", \"control.ini\") = 1\n"),
              std::string::npos)
        << w.traceText;
    EXPECT_NE(w.traceText.find("profile: GetPrivateProfileInt(\"ScreenSaver.QuellMoor Movie\", \"表示順\", 0, "
                               "\"control.ini\") = 1\n"),
              std::string::npos)
        << w.traceText;
    // "MovieNo" was not written, so the trace shows the default as the text returned. The 16 is
    // the buffer size passed in and the 4 is the length of "none".
    EXPECT_NE(w.traceText.find("profile: GetPrivateProfileString(\"ScreenSaver.QuellMoor Movie\", \"MovieNo\", "
                               "\"none\", 16, \"control.ini\") = 4 \"none\"\n"),
              std::string::npos)
        << w.traceText;
    // A refused call is traced as well, with a null argument shown as NULL without quotes and the
    // reason after the result.
    EXPECT_NE(w.traceText.find("WritePrivateProfileString(NULL, \"k\", \"v\", \"control.ini\") = 0 (no section)"),
              std::string::npos)
        << w.traceText;
}

TEST(ProfileTrace, TheStoredPasswordIsNeverShown) {
    TestWorld w;
    w.context->trace().enable("profile");
    const char* secret = "S3CRETv4LUE";
    WritePrivateProfileString("Screen Saver", kPassword, secret, "control.ini");
    char buf[21];
    GetPrivateProfileString("Screen Saver", kPassword, "", buf, sizeof buf, "control.ini");
    EXPECT_STREQ(buf, secret);
    // The integer read is included because it is a third way for the value to reach the trace,
    // besides the write and the string read.
    GetPrivateProfileInt("Screen Saver", kPassword, 0, "control.ini");
    WritePrivateProfileString("Screen Saver", "Password", secret, "control.ini");
    // The name differs in case and has blanks around it but still reaches the stored value, so the
    // test for what to hide must treat names as the lookup does. An exact comparison would let
    // this call print the value.
    GetPrivateProfileString("screen saver", " password ", "", buf, sizeof buf, "control.ini");
    EXPECT_STREQ(buf, secret);
    EXPECT_EQ(w.traceText.find(secret), std::string::npos) << w.traceText;
    // Looks for the first six bytes too, which would catch a value that was shortened before being
    // printed.
    EXPECT_EQ(w.traceText.find("S3CRET"), std::string::npos);
    EXPECT_NE(w.traceText.find("\"パスワード\", <hidden>, \"control.ini\") = 1"), std::string::npos) << w.traceText;
    // Nor its length.
    EXPECT_NE(w.traceText.find("\"パスワード\", <hidden>, 21, \"control.ini\") = <hidden>\n"), std::string::npos)
        << w.traceText;
    // The value has 11 characters, and a string read normally traces its length as the result. The
    // other numbers passed in these calls, 0 and 21, do not contain "11", so finding it would mean
    // the length got out.
    EXPECT_EQ(w.traceText.find("11"), std::string::npos) << w.traceText;
}

// ---- Writes that fail, held writes -------------------------------------------------

// Each way a write can fail: FALSE, the reason as GetLastError, one line on
// standard error naming the file, and the file exactly as it was.
TEST(ProfileWrite, AFailureSaysWhyAndLeavesTheFileAsItWas) {
    // Long enough that the captured standard error fits under the file size limit.
    const std::string before = "; " + std::string(4000, '-') + "\r\n[A]\r\nx=1\r\n";
    struct Row {
        const char* name;
        // Runs after the file has been written and before standard error is captured, so it can
        // swap the file for something else or put an obstacle beside it.
        std::function<void(TestWorld&)> setUp;  // control.ini holds `before` unless it changes that
        DWORD code;
        const char* says;
    };
    const Row rows[] = {
        {"control.ini is a folder",
         [](TestWorld& w) {
             // The file has to go first, because a folder cannot be created under a name that is
             // in use.
             fs::remove(w.windir.path() / "control.ini");
             fs::create_directory(w.windir.path() / "control.ini");
         },
         ERROR_DIRECTORY, "it is a folder"},
        {"the lock file is a symbolic link",
         [](TestWorld& w) { fs::create_symlink("/nonexistent/lock", w.windir.path() / ".control.ini.lock"); },
         ERROR_LOCK_VIOLATION, "cannot lock"},
        {"the file cannot grow (a full disk)", [](TestWorld&) {}, ERROR_DISK_FULL, "cannot replace the file"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TestWorld w;
        w.windir.write("control.ini", before);
        r.setUp(w);
        testing::internal::CaptureStderr();
        BOOL ok;
        {
            // The limit is set for the disk-full row alone and ends with this block, before the
            // later write to "other.ini". The old file has 4014 bytes and the limit is 4016; with
            // the 14 characters of "a longer value" in place of "1" the new one would need 4027.
            std::optional<FileSizeLimit> limit;
            if (r.code == ERROR_DISK_FULL) limit.emplace(before.size() + 2);
            ok = WritePrivateProfileString("A", "x", "a longer value", "control.ini");
        }
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(ok);
        // Has to be checked before the next write, because a write that succeeds sets the reason
        // back to 0.
        EXPECT_EQ(GetLastError(), r.code);
        EXPECT_NE(err.find("qmsmov: cannot write \"" + (w.windir.path() / "control.ini").string() + "\": "),
                  std::string::npos)
            << err;
        EXPECT_NE(err.find(r.says), std::string::npos) << err;
        // In the first row the name belongs to a folder, so there is no content to compare; the
        // other rows must still have each original byte.
        if (fs::is_regular_file(w.windir.path() / "control.ini")) {
            EXPECT_EQ(w.windir.read("control.ini"), before);
        }
        EXPECT_FALSE(holdsTemporaries(w.windir.path()));
        // Uses another file name, and with it another lock file, so that the obstacle set up for
        // "control.ini" does not stand in its way. It shows that a failure does not spoil later
        // writes.
        EXPECT_TRUE(WritePrivateProfileString("B", "y", "1", "other.ini"));
        EXPECT_EQ(GetLastError(), 0u) << "a write that succeeds clears the reason";
    }
}

TEST(ProfileWrite, AReadOnlyFolderIsRefusedWithItsReason) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes everywhere (the end-to-end runs check it as another user)";
    TestWorld w;
    w.windir.write("control.ini", "[A]\r\nx=1\r\n");
    fs::permissions(w.windir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(WritePrivateProfileString("A", "x", "2", "control.ini"));
    std::string err = testing::internal::GetCapturedStderr();
    // Access is restored before the checks, so that the folder can be cleaned up however they turn
    // out.
    fs::permissions(w.windir.path(), fs::perms::owner_all);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_NE(err.find("Permission denied"), std::string::npos) << err;
    EXPECT_EQ(w.windir.read("control.ini"), "[A]\r\nx=1\r\n");
}

TEST(ProfileWrite, HeldWritesReachTheFileTogether) {
    TestWorld w;
    w.context->trace().enable("profile");
    const std::string before = "[A]\r\nx=1\r\n";
    w.windir.write("control.ini", before);
    // Ending without a matching begin is an error, whereas ending a hold that gathered no writes
    // succeeds, as the last line of this test shows.
    EXPECT_FALSE(EndProfileWrites("control.ini")) << "nothing is held";
    EXPECT_TRUE(BeginProfileWrites("control.ini"));
    EXPECT_FALSE(BeginProfileWrites("control.ini")) << "one hold at a time";
    EXPECT_TRUE(WritePrivateProfileString("A", "x", "2", "control.ini"));
    // The name is in capitals but means the same file, so this write must join the hold. Going
    // straight to the file instead, it would break the check below that the file is unchanged.
    EXPECT_TRUE(WritePrivateProfileString("A", "y", "3", "CONTROL.INI"));
    // Deletes a section that is not there. It changes nothing in the result but still counts as a
    // held write, which is why the trace reports 3.
    EXPECT_TRUE(WritePrivateProfileString("Gone", nullptr, nullptr, "control.ini"));
    EXPECT_TRUE(WritePrivateProfileString("O", "k", "v", "other.ini"));
    EXPECT_EQ(w.windir.read("other.ini"), "[O]\r\nk=v\r\n") << "another file is written at once";
    EXPECT_EQ(w.windir.read("control.ini"), before);
    // Held values are not visible to reads until the hold ends, so a program that reads back a
    // setting in between gets the old one.
    EXPECT_EQ(GetPrivateProfileInt("A", "x", 0, "control.ini"), 1u) << "reads see the file";
    EXPECT_TRUE(EndProfileWrites("control.ini"));
    // The held changes are applied to the file in the order they were made: "x" is replaced and
    // "y" is added after it.
    EXPECT_EQ(w.windir.read("control.ini"), "[A]\r\nx=2\r\ny=3\r\n");
    EXPECT_NE(w.traceText.find("EndProfileWrites(\"control.ini\") = 1, 3 held writes"), std::string::npos)
        << w.traceText;

    // All or nothing: the first write alone would fit, all three do not.
    const std::string now = w.windir.read("control.ini");
    {
        // The file has 15 bytes here, so the limit is 21. With "x=22" it would have 16 and with
        // "y=33" as well 17, but the "z" line adds 29 and brings it to 46. Applying the writes one
        // by one would leave the first two behind.
        FileSizeLimit limit(now.size() + 6);
        EXPECT_TRUE(BeginProfileWrites("control.ini"));
        WritePrivateProfileString("A", "x", "22", "control.ini");
        WritePrivateProfileString("A", "y", "33", "control.ini");
        WritePrivateProfileString("A", "z", "a value that does not fit", "control.ini");
        testing::internal::CaptureStderr();
        EXPECT_FALSE(EndProfileWrites("control.ini"));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(GetLastError(), DWORD(ERROR_DISK_FULL));
        EXPECT_EQ(w.windir.read("control.ini"), now);
        // This leads to 16 bytes, under the limit of 21. It shows that the failure above came from
        // the three writes taken together.
        EXPECT_TRUE(WritePrivateProfileString("A", "x", "22", "control.ini")) << "the limit lets one alone through";
    }
    EXPECT_TRUE(BeginProfileWrites("control.ini")) << "a failed End ends the hold";
    EXPECT_TRUE(EndProfileWrites("control.ini"));
}

// ---- The Windows folder ----------------------------------------------------------

// Dotfile managers make control.ini a link to a file kept elsewhere: it is
// read and written there, and the link stays. (Links out of a drive's folder
// are refused: see the drive tests.)
TEST(ProfileFiles, ControlIniMayLinkOutOfTheWindowsFolder) {
    TestWorld w;
    qms::test::TempDir elsewhere;
    auto target = elsewhere.write("control.ini", "[A]\r\nx=1\r\n");
    fs::create_symlink(target, w.windir.path() / "control.ini");
    EXPECT_EQ(GetPrivateProfileInt("A", "x", 0, "control.ini"), 1u);
    EXPECT_TRUE(WritePrivateProfileString("A", "x", "2", "control.ini"));
    EXPECT_TRUE(fs::is_symlink(w.windir.path() / "control.ini"));
    // Read from the folder the link points to, which proves that the new value went into the
    // linked file and not into a copy beside the link.
    EXPECT_EQ(elsewhere.read("control.ini"), "[A]\r\nx=2\r\n");
    EXPECT_EQ(GetPrivateProfileInt("A", "x", 0, "control.ini"), 2u);
    OFSTRUCT of;
    // The file-opening call has to accept the link as well, or a program that checks for the file
    // first would think there are no settings.
    EXPECT_NE(OpenFile("control.ini", &of, OF_EXIST), HFILE_ERROR);

    // A link to a file that is not there yet: the first write makes it.
    fs::create_symlink(elsewhere.path() / "new.ini", w.windir.path() / "new.ini");
    // The link exists but its target does not, so the target's path has to be worked out from the
    // link before the file is made. The link itself must not be taken for an existing file or
    // replaced by one.
    EXPECT_TRUE(WritePrivateProfileString("B", "y", "3", "new.ini"));
    EXPECT_TRUE(fs::is_symlink(w.windir.path() / "new.ini"));
    EXPECT_EQ(elsewhere.read("new.ini"), "[B]\r\ny=3\r\n");
}

// Anyone who can write the folder or control.ini can turn protection off:
// said once on standard error, however often the files are used.
TEST(ProfileFiles, SettingsThatOthersCanWriteAreSaidOnce) {
    struct Row {
        const char* name;
        mode_t folder, file;
        int warnings;
    };
    // Read permission for others gives no warning, as the second row shows; write permission does.
    // Folder and file are judged separately, so the last row gives two warnings. Its modes 0757
    // and 0606 open writing to others but not to the group.
    const Row rows[] = {
        {"owner only", 0700, 0600, 0},
        {"readable by all", 0755, 0644, 0},
        {"a folder others can write", 0777, 0600, 1},
        {"a group that can write the file", 0700, 0660, 1},
        {"both", 0757, 0606, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TestWorld w;
        auto ini = w.windir.write("control.ini", "[A]\r\nx=1\r\n");
        ::chmod(ini.c_str(), r.file);
        ::chmod(w.windir.path().c_str(), r.folder);
        testing::internal::CaptureStderr();
        EXPECT_EQ(GetPrivateProfileInt("A", "x", 0, "control.ini"), 1u);
        // The write keeps the file's mode, so the file is still writable by others at the third
        // call. That makes the count below show that the warning is held back, not that its cause
        // is gone.
        EXPECT_TRUE(WritePrivateProfileString("A", "x", "2", "control.ini"));
        EXPECT_EQ(GetPrivateProfileInt("A", "x", 0, "control.ini"), 2u);
        std::string err = testing::internal::GetCapturedStderr();
        // Both messages contain this phrase, so it counts folder and file warnings together; the
        // two checks below tell which of them was printed.
        EXPECT_EQ(countOf(err, "is writable by other users"), size_t(r.warnings)) << err;
        if (r.folder & S_IWOTH) {
            EXPECT_NE(err.find("the Windows folder \"" + w.windir.str() + "\""), std::string::npos) << err;
        }
        if (r.file & (S_IWGRP | S_IWOTH)) {
            EXPECT_NE(err.find("the settings file \"" + ini.string() + "\""), std::string::npos) << err;
        }
        ::chmod(w.windir.path().c_str(), 0700);
    }
}

// Windows reads a byte-order mark as part of the first line, so the first
// section cannot be found; the trace says why.
TEST(ProfileRead, AByteOrderMarkHidesTheFirstSectionAndTheTraceSaysSo) {
    TestWorld w;
    w.context->trace().enable("profile");
    w.windir.write("control.ini", "\xEF\xBB\xBF[First]\r\nk=1\r\n[Second]\r\nk=2\r\n");
    w.windir.write("plain.ini", "[First]\r\nk=1\r\n");
    EXPECT_EQ(GetPrivateProfileInt("First", "k", 0, "control.ini"), 0u);
    EXPECT_EQ(GetPrivateProfileInt("Second", "k", 0, "control.ini"), 2u);
    EXPECT_EQ(GetPrivateProfileInt("First", "k", 0, "plain.ini"), 1u);
    EXPECT_EQ(countOf(w.traceText,
                      "starts with a UTF-8 byte-order mark, which hides its first line, the section "
                      "\"[First]\""),
              1u)
        << w.traceText;
    EXPECT_EQ(countOf(w.traceText, "byte-order mark"), 1u) << "said when the file is read, not at every call";
}
