// SPDX-License-Identifier: GPL-3.0-or-later
// KERNEL string functions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "win/win16.h"

TEST(Strings, Lstrcmpi) {
    EXPECT_EQ(lstrcmpi("Password", "PASSWORD"), 0);
    EXPECT_LT(lstrcmpi("abc", "ABD"), 0);
    EXPECT_GT(lstrcmpi("b", "A"), 0);
    EXPECT_EQ(lstrcmpi("", ""), 0);
    // 0x41 and 0x61 are 'A' and 'a' as single bytes, so folding byte by byte would make these two
    // different characters equal.
    EXPECT_NE(lstrcmpi("\x83\x41", "\x83\x61"), 0);  // trail bytes are not folded
    // Folding has to resume after the double-byte character: the x that follows it still matches
    // X.
    EXPECT_EQ(lstrcmpi("\x83\x41x", "\x83\x41X"), 0);
    EXPECT_EQ(lstrcmpi(nullptr, ""), 0);
}

TEST(Strings, Lstrcmp) {
    EXPECT_EQ(lstrcmp("abc", "abc"), 0);
    EXPECT_NE(lstrcmp("abc", "ABC"), 0);
    EXPECT_LT(lstrcmp("a", "b"), 0);
    // 0x83 is 131 against 65 for 'A'; read as a signed char it would be -125 and the order would
    // flip.
    EXPECT_GT(lstrcmp("\x83\x41", "A"), 0);  // bytes compare unsigned
}

TEST(Strings, LstrlenAndLstrcpy) {
    EXPECT_EQ(lstrlen("\x83\x70\x83\x58"), 4);
    EXPECT_EQ(lstrlen(""), 0);
    EXPECT_EQ(lstrlen(nullptr), 0);
    char buf[16];
    EXPECT_EQ(lstrcpy(buf, "copy me"), buf);
    EXPECT_STREQ(buf, "copy me");
}

TEST(Strings, AnsiUpper) {
    // An array, not a pointer to a literal, because the string is changed in place. The trail byte
    // 0x61 looks like 'a' and has to survive while the letters around it change.
    char s[] = "pass\x83\x61word";
    EXPECT_EQ(AnsiUpper(s), s);
    EXPECT_EQ(std::string(s), "PASS\x83\x61WORD");
    // A single character in the low word.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(AnsiUpper(reinterpret_cast<LPSTR>(uintptr_t('q')))), uintptr_t('Q'));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(AnsiUpper(reinterpret_cast<LPSTR>(uintptr_t('7')))), uintptr_t('7'));
}

// Each row formats into the buffer; the result must be the text and its length.
struct WsprintfCase {
    const char* name;
    // A lambda without captures converts to this pointer, which lets each row carry its own
    // argument list for the variadic call.
    INT (*format)(char* buf);
    const char* expected;
};

const WsprintfCase kWsprintfCases[] = {
    {"drive file", [](char* b) { return wsprintf(b, "%c:\\QMMV.SD", 'E'); }, "E:\\QMMV.SD"},
    {"movie path", [](char* b) { return wsprintf(b, "%c:\\MOVIE\\%03d.MOV", 'D', 7); }, "D:\\MOVIE\\007.MOV"},
    {"zero padded", [](char* b) { return wsprintf(b, "%03d", 42); }, "042"},
    {"wider than the pad", [](char* b) { return wsprintf(b, "%03d", 1000); }, "1000"},
    {"text and number", [](char* b) { return wsprintf(b, "Movie-%d", 12); }, "Movie-12"},
    {"unsigned of -1", [](char* b) { return wsprintf(b, "%u", INT(-1)); }, "65535"},
    {"unsigned zero", [](char* b) { return wsprintf(b, "%u", 0); }, "0"},
    {"smallest int", [](char* b) { return wsprintf(b, "%d", INT(-32768)); }, "-32768"},
    // 16-bit int: only the low word counts
    {"low word only", [](char* b) { return wsprintf(b, "%d", 0x12345); }, "9029"},
    {"hex", [](char* b) { return wsprintf(b, "%x|%04X|%X", 0xBEEF, 0x2A, 0xFFFF); }, "beef|002A|FFFF"},
    {"long", [](char* b) { return wsprintf(b, "%lu %ld", DWORD(4000000000u), LONG(-100000)); }, "4000000000 -100000"},
    {"strings", [](char* b) { return wsprintf(b, "%s and %s", "this", "\x83\x70"); }, "this and \x83\x70"},
    {"percent", [](char* b) { return wsprintf(b, "100%%"); }, "100%"},
    {"widths", [](char* b) { return wsprintf(b, "[%5d|%-4d|%5s|%-3s]", 42, 7, "ab", "x"); },
     "[   42|7   |   ab|x  ]"},
    {"long hex and prefix", [](char* b) { return wsprintf(b, "%lx %#x", DWORD(0xDEADBEEF), 0x1F); }, "deadbeef 0x1f"},
    {"null string", [](char* b) { return wsprintf(b, "%s", static_cast<const char*>(nullptr)); }, "(null)"},
    // not a conversion: copied as it stands
    {"unknown conversion", [](char* b) { return wsprintf(b, "%q"); }, "%q"},
};

TEST(Strings, WsprintfFormatsOfTheProgram) {
    for (const WsprintfCase& c : kWsprintfCases) {
        SCOPED_TRACE(c.name);
        char buf[1100];
        EXPECT_EQ(c.format(buf), INT(std::strlen(c.expected)));
        EXPECT_STREQ(buf, c.expected);
    }
}

// The limit of 1024 includes the terminating zero: 1023 characters, the zero at index 1023, and
// index 1024 still holding its 'z'.
TEST(Strings, WsprintfStopsAt1024Bytes) {
    std::string big(2000, 'x');
    // Larger than the 2001 bytes of the whole string, so a missing limit would show as a failed
    // check instead of memory overwritten past the array.
    char buf[2100];
    std::memset(buf, 'z', sizeof buf);
    EXPECT_EQ(wsprintf(buf, "%s", big.c_str()), 1023);
    EXPECT_EQ(std::strlen(buf), 1023u);
    EXPECT_EQ(buf[1024], 'z');
}
