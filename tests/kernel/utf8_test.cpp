// SPDX-License-Identifier: GPL-3.0-or-later
// The one reading of UTF-8 sequences: lengths and code points of
// well-formed characters, nothing for malformed ones.
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "win/utf8.h"

namespace {

struct Utf8Case {
    const char* name;
    std::string_view text;
    // Zero marks text that does not begin with a well-formed character.
    size_t length;                  // utf8CharAt at 0
    std::optional<uint32_t> point;  // utf8CodePointAt at 0
};

// E3 81 82 is read as 3 << 12 | 1 << 6 | 2, which is 0x3042. Some malformed rows would also give a
// number if their bits were simply gathered: C0 AF gives 0x2F, ED A0 80 gives 0xD800 and F4 90 80
// 80 gives 0x110000.
const Utf8Case kUtf8Cases[] = {
    {"ASCII", "A", 1, 0x41},
    {"two bytes", "\xC3\xA9", 2, 0xE9},
    {"three bytes", "\xE3\x81\x82", 3, 0x3042},
    {"four bytes", "\xF0\x9F\x98\x80", 4, 0x1F600},
    {"the replacement character", "\xEF\xBF\xBD", 3, 0xFFFD},
    {"a continuation byte alone", "\x80", 0, std::nullopt},
    {"an over-long form", "\xC0\xAF", 0, std::nullopt},
    {"an over-long three-byte form", "\xE0\x80\xAF", 0, std::nullopt},
    {"a surrogate", "\xED\xA0\x80", 0, std::nullopt},
    {"above U+10FFFF", "\xF4\x90\x80\x80", 0, std::nullopt},
    {"cut short", "\xE3\x81", 0, std::nullopt},
    {"a lead byte that starts nothing", "\xF5\x80\x80\x80", 0, std::nullopt},
};

TEST(Utf8, ReadsWellFormedCharactersOnly) {
    for (const Utf8Case& c : kUtf8Cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qms::win::utf8CharAt(c.text, 0), c.length);
        EXPECT_EQ(qms::win::utf8CodePointAt(c.text, 0), c.point);
    }
    // C1 could start nothing but over-long forms of 0x40 to 0x7F, while F4 still leads U+100000 to
    // U+10FFFF.
    EXPECT_EQ(qms::win::utf8LengthOfLead(0xC1), 0u);
    EXPECT_EQ(qms::win::utf8LengthOfLead(0xF4), 4u);
}

}  // namespace
