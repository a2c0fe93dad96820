// SPDX-License-Identifier: GPL-3.0-or-later
// Code page 932: DBCS-aware upper-casing and comparison, iconv conversions.
#include <gtest/gtest.h>

#include <string>

#include "win/kernel/cp932.h"

using namespace qms;
using namespace qms::win;

TEST(Cp932, UpperCasesAsciiLettersOnly) {
    char s[] = "abc xyz 123 ~";
    cp932::upperInPlace(s);
    EXPECT_STREQ(s, "ABC XYZ 123 ~");
}

TEST(Cp932, TrailBytesAreNeverFolded) {
    // 0x83 0x61 (a katakana) has an ASCII 'a' as its trail byte.
    char s[] =
        "a\x83\x61"
        "b\x81\x7A"
        "c";
    cp932::upperInPlace(s);
    EXPECT_EQ(std::string(s),
              "A\x83\x61"
              "B\x81\x7A"
              "C");
}

TEST(Cp932, HalfWidthKatakanaAreSingleBytes) {
    // 0xB1 is a single byte: the 'a' after it is a character of its own.
    char s[] =
        "\xB1"
        "a\xDF"
        "b";
    cp932::upperInPlace(s);
    EXPECT_EQ(std::string(s),
              "\xB1"
              "A\xDF"
              "B");
}

TEST(Cp932, LoneLeadByteAtTheEnd) {
    char s[] = "a\x81";
    cp932::upperInPlace(s);
    EXPECT_EQ(std::string(s), "A\x81");
    EXPECT_EQ(cp932::upperCopy("x\x83"), "X\x83");
}

TEST(Cp932, UpperCopyMatchesInPlace) {
    std::string in =
        "pw\x83\x61z\x95\x5C"
        "q";
    std::string copy = in;
    cp932::upperInPlace(copy.data());
    EXPECT_EQ(cp932::upperCopy(in), copy);
}

TEST(Cp932, CompareNoCase) {
    EXPECT_EQ(cp932::compareNoCase("Screen Saver", "SCREEN saver"), 0);
    EXPECT_LT(cp932::compareNoCase("abc", "abd"), 0);
    EXPECT_GT(cp932::compareNoCase("abd", "ABC"), 0);
    EXPECT_LT(cp932::compareNoCase("ab", "abc"), 0);
    EXPECT_GT(cp932::compareNoCase("abc", "AB"), 0);
    EXPECT_EQ(cp932::compareNoCase("", ""), 0);
}

TEST(Cp932, CompareKeepsTrailBytesApart) {
    // Two double-byte characters that differ only in a trail byte that is an
    // ASCII letter in either case.
    EXPECT_NE(cp932::compareNoCase("\x83\x41", "\x83\x61"), 0);
    // The same letters as single bytes do match.
    EXPECT_EQ(cp932::compareNoCase("\xB1"
                                   "A",
                                   "\xB1"
                                   "a"),
              0);
    // A 0x5C trail byte is part of the character.
    EXPECT_EQ(cp932::compareNoCase("\x95\x5C\x8E\xA6", "\x95\x5C\x8E\xA6"), 0);
    EXPECT_NE(cp932::compareNoCase("\x95\x5C", "\x95\x5D"), 0);
}

TEST(Cp932, CompareOrdersBytesUnsigned) {
    EXPECT_LT(cp932::compareNoCase("A", "\x83\x41"), 0);
    EXPECT_GT(cp932::compareNoCase("\xE0\x40", "\x9F\x40"), 0);
}

TEST(Cp932, ToUtf8) {
    EXPECT_EQ(cp932::toUtf8("abc"), "abc");
    EXPECT_EQ(cp932::toUtf8("\x83\x70\x83\x58\x83\x8F\x81\x5B\x83\x68"), "パスワード");
    EXPECT_EQ(cp932::toUtf8("\x95\x5C\x8E\xA6\x8F\x87"), "表示順");
    EXPECT_EQ(cp932::toUtf8("\xB1"), "ｱ");
    EXPECT_EQ(cp932::toUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(Cp932, ToUtf8ReplacesWhatDoesNotConvert) {
    const std::string bad = "\xEF\xBF\xBD";
    EXPECT_EQ(cp932::toUtf8("\x80"), bad);
    EXPECT_EQ(cp932::toUtf8("\xA0"), bad);
    EXPECT_EQ(cp932::toUtf8("a\xFD"
                            "b\xFE\xFF"
                            "c"),
              "a" + bad + "b" + bad + bad + "c");
    // A lone lead byte at the end, and one followed by a byte that cannot trail.
    EXPECT_EQ(cp932::toUtf8("x\x83"), "x" + bad);
    EXPECT_EQ(cp932::toUtf8("\x83\n"), bad + "\n");
    // The text after an unconvertible byte still converts.
    EXPECT_EQ(cp932::toUtf8("\x80\x83\x70"), bad + "パ");
}

TEST(Cp932, FromUtf8) {
    EXPECT_EQ(cp932::fromUtf8("表示位置"), "\x95\x5C\x8E\xA6\x88\xCA\x92\x75");
    EXPECT_EQ(cp932::fromUtf8("再生音量"), "\x8D\xC4\x90\xB6\x89\xB9\x97\xCA");
    EXPECT_EQ(cp932::fromUtf8("。."), "\x81\x42.");
    EXPECT_EQ(cp932::fromUtf8("line\nbreak"), "line\nbreak");
}

TEST(Cp932, FromUtf8ReplacesWhatDoesNotConvert) {
    EXPECT_EQ(cp932::fromUtf8("a😀b"), "a?b");       // no CP932 code
    EXPECT_EQ(cp932::fromUtf8("a\xC3(b"), "a?(b");  // broken sequence
    EXPECT_EQ(cp932::fromUtf8("\xFF"), "?");        // not UTF-8 at all
    EXPECT_EQ(cp932::fromUtf8("z\xE3\x81"), "z?");  // cut at the end
}

TEST(Cp932, RoundTripOfTheProgramsTexts) {
    for (const char* s : {"パスワード変更", "表示順", "ScreenSaver.QuellMoor Movie", "ヘルプ"}) {
        EXPECT_EQ(cp932::toUtf8(cp932::fromUtf8(s)), s);
    }
}
