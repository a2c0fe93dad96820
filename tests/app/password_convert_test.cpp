// SPDX-License-Identifier: GPL-3.0-or-later
// The stored form of a password: upper-casing, then the two scrambling passes.
#include <gtest/gtest.h>

#include <string>

#include "scrnsave/password.h"
#include "saver/scapp.h"
#include "saver_world.h"
#include "support/test_host.h"

namespace {

std::string converted(const std::string& typed) {
    char buf[64] = {};
    typed.copy(buf, sizeof buf - 1);
    ConvertString(buf);
    return buf;
}

std::string hex(const std::string& s) {
    std::string out;
    char b[4];
    for (unsigned char c : s) {
        snprintf(b, sizeof b, "%02x", c);
        out += b;
    }
    return out;
}

struct Case {
    const char* name;
    std::string typed;
    const char* stored;  // hex, worked out by hand from the two passes
};

TEST(ConvertString, Table) {
    qms::test::TestWorld world;
    const Case cases[] = {
        {"empty", "", ""},
        {"one byte: n, then the start constant", "a", "2b"},
        {"one byte whose every step is refused", "~", "7e"},
        {"two bytes, one step refused in the backward pass", "ab", "416b"},
        {"letter case does not count", "PassWord", "49727a5829274d78"},
        {"20 bytes", "abcdefghijklmnopqrst", "2a2e52787c562a21566f526b566f735e393a416c"},
        {"bytes outside the permitted set", "a=b", "6a407c"},
        {"a double-byte character (its trail byte is not upper-cased)", "\x82\xa0", "c823"},
    };
    for (const Case& c : cases) {
        std::string got = converted(c.typed);
        EXPECT_EQ(hex(got), c.stored) << c.name;
        EXPECT_EQ(got.size(), c.typed.size()) << c.name << ": same length, no zero byte written";
        EXPECT_EQ(converted(c.typed), got) << c.name << ": deterministic";
    }
    EXPECT_EQ(converted("password"), converted("PASSWORD"));
}

TEST(ConvertString, NeverWritesAZeroByteAndKeepsTheLength) {
    qms::test::TestWorld world;
    // Every single byte, and every pair of printable bytes.
    for (int a = 1; a < 256; ++a) {
        std::string one(1, char(a));
        EXPECT_EQ(converted(one).size(), 1u) << a;
        for (int b = 0x21; b < 0x7F; b += 7) {
            std::string two{char(a), char(b)};
            EXPECT_EQ(converted(two).size(), 2u) << a << " " << b;
        }
    }
}

TEST(TwiddleBits, AcceptsOnlyPermittedResults) {
    struct Step {
        unsigned char byte;
        int value;
        int result;
        unsigned char after;
    } steps[] = {
        {0x41, 0x01, 1, 0x40},   // '@' is permitted
        {0x41, 0x7C, 0, 0x41},   // 0x3D '=' is not
        {0x41, 0x1A, 0, 0x41},   // 0x5B '[' is not
        {0x41, 0x61, 0, 0x41},   // 0x20, the blank, is not
        {0x41, 0xD0, 1, 0x91},   // 0x91 is
        {0x41, 0xC0, 0, 0x41},   // 0x81 is not
        {0x41, 0x141, 0, 0x41},  // only the low 8 bits count: 0x00
        {0x41, 0x00, 1, 0x41},   // XOR with 0 is accepted and changes nothing
    };
    for (const Step& s : steps) {
        char b = char(s.byte);
        EXPECT_EQ(TwiddleBits(&b, INT(s.value)), s.result) << std::hex << s.value;
        EXPECT_EQ((unsigned char)b, s.after) << std::hex << s.value;
    }
}

}  // namespace

// A scrambled text inside matching quotes would lose them on the way back
// through the profile reader; it is stored so that it reads back whole.
TEST(StorePassword, AStoredFormReadsBackAsWrittenQuotesIncluded) {
    qms::test::SaverWorld w;
    for (const char* form : {"\"abc\"", "'x'", "\"", "a\"b", "plain", "''"}) {
        StorePassword(form);
        char back[21];
        GetPrivateProfileString(szScreenSaver, szPassword, "", back, sizeof back, szIniFile);
        EXPECT_STREQ(back, form) << form;
    }
}
