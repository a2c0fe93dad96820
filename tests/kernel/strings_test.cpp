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
    EXPECT_NE(lstrcmpi("\x83\x41", "\x83\x61"), 0);  // trail bytes are not folded
    EXPECT_EQ(lstrcmpi("\x83\x41x", "\x83\x41X"), 0);
    EXPECT_EQ(lstrcmpi(nullptr, ""), 0);
}

TEST(Strings, Lstrcmp) {
    EXPECT_EQ(lstrcmp("abc", "abc"), 0);
    EXPECT_NE(lstrcmp("abc", "ABC"), 0);
    EXPECT_LT(lstrcmp("a", "b"), 0);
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
    char s[] = "pass\x83\x61word";
    EXPECT_EQ(AnsiUpper(s), s);
    EXPECT_EQ(std::string(s), "PASS\x83\x61WORD");
    // A single character in the low word.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(AnsiUpper(reinterpret_cast<LPSTR>(uintptr_t('q')))), uintptr_t('Q'));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(AnsiUpper(reinterpret_cast<LPSTR>(uintptr_t('7')))), uintptr_t('7'));
}

TEST(Strings, WsprintfFormatsOfTheProgram) {
    char buf[1100];
    EXPECT_EQ(wsprintf(buf, "%c:\\QMMV.SD", 'E'), 10);
    EXPECT_STREQ(buf, "E:\\QMMV.SD");
    EXPECT_EQ(wsprintf(buf, "%c:\\MOVIE\\%03d.MOV", 'D', 7), 16);
    EXPECT_STREQ(buf, "D:\\MOVIE\\007.MOV");
    wsprintf(buf, "%03d", 42);
    EXPECT_STREQ(buf, "042");
    wsprintf(buf, "%03d", 1000);
    EXPECT_STREQ(buf, "1000");
    wsprintf(buf, "Movie-%d", 12);
    EXPECT_STREQ(buf, "Movie-12");
    EXPECT_EQ(wsprintf(buf, "%u", INT(-1)), 5);
    EXPECT_STREQ(buf, "65535");
    wsprintf(buf, "%u", 0);
    EXPECT_STREQ(buf, "0");
    wsprintf(buf, "%d", INT(-32768));
    EXPECT_STREQ(buf, "-32768");
    wsprintf(buf, "%d", 0x12345);  // 16-bit int: only the low word counts
    EXPECT_STREQ(buf, "9029");
    wsprintf(buf, "%x|%04X|%X", 0xBEEF, 0x2A, 0xFFFF);
    EXPECT_STREQ(buf, "beef|002A|FFFF");
    wsprintf(buf, "%lu %ld", DWORD(4000000000u), LONG(-100000));
    EXPECT_STREQ(buf, "4000000000 -100000");
    wsprintf(buf, "%s and %s", "this", "\x83\x70");
    EXPECT_STREQ(buf, "this and \x83\x70");
    wsprintf(buf, "100%%");
    EXPECT_STREQ(buf, "100%");
    wsprintf(buf, "[%5d|%-4d|%5s|%-3s]", 42, 7, "ab", "x");
    EXPECT_STREQ(buf, "[   42|7   |   ab|x  ]");
    wsprintf(buf, "%lx %#x", DWORD(0xDEADBEEF), 0x1F);
    EXPECT_STREQ(buf, "deadbeef 0x1f");
    wsprintf(buf, "%s", static_cast<const char*>(nullptr));
    EXPECT_STREQ(buf, "(null)");
    wsprintf(buf, "%q");  // not a conversion: copied as it stands
    EXPECT_STREQ(buf, "%q");
}

TEST(Strings, WsprintfStopsAt1024Bytes) {
    std::string big(2000, 'x');
    char buf[2100];
    std::memset(buf, 'z', sizeof buf);
    EXPECT_EQ(wsprintf(buf, "%s", big.c_str()), 1023);
    EXPECT_EQ(std::strlen(buf), 1023u);
    EXPECT_EQ(buf[1024], 'z');
}
