// SPDX-License-Identifier: GPL-3.0-or-later
// String resources (LoadString) and the tick count.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/test_host.h"
#include "win/kernel/resources.h"
#include "win/win16.h"

using namespace qms;
using qms::win::kernel::registerString;

// Each row registers one string (or none), loads it into a buffer of the
// row's size that starts filled with 'z', and checks the length, the text and
// that nothing past the terminating zero was written.
struct LoadStringCase {
    const char* name;
    UINT id;
    const char* registered;  // nullptr: the id is not registered
    INT bufferMax;
    INT expectedLength;
    const char* expected;  // nullptr: the buffer is left as it was
    bool nullBuffer = false;
};

const LoadStringCase kLoadStringCases[] = {
    {"CP932 bytes", 1003, "パスワード", 16, 10, "\x83\x70\x83\x58\x83\x8F\x81\x5B\x83\x68"},
    {"missing id", 4711, nullptr, 8, 0, ""},
    {"fits exactly with its zero", 1001, "control.ini", 13, 11, "control.ini"},
    {"truncated to max - 1", 1001, "control.ini", 5, 4, "cont"},
    {"room for the zero only", 1001, "control.ini", 1, 0, ""},
    {"zero size", 1001, "control.ini", 0, 0, nullptr},
    {"negative size", 1001, "control.ini", -3, 0, nullptr},
    {"null buffer", 1001, "control.ini", 10, 0, nullptr, true},
    // 14 bytes, all double-byte
    {"5 bytes of room: two characters", 1005, "パスワード変更", 6, 4, "\x83\x70\x83\x58"},
    {"6 bytes of room: three characters", 1005, "パスワード変更", 7, 6, "\x83\x70\x83\x58\x83\x8F"},
    {"1 byte of room: no character", 1005, "パスワード変更", 2, 0, ""},
    {"single then double byte", 1010, "aモ", 3, 1, "a"},
};

TEST(LoadString, CopiesWhatFitsWithoutSplittingACharacter) {
    for (const LoadStringCase& c : kLoadStringCases) {
        SCOPED_TRACE(c.name);
        test::TestWorld w;
        if (c.registered) registerString(c.id, c.registered);
        char buf[32];
        std::memset(buf, 'z', sizeof buf);
        EXPECT_EQ(LoadString(0, c.id, c.nullBuffer ? nullptr : buf, c.bufferMax), c.expectedLength);
        size_t untouchedFrom = 0;
        if (c.expected) {
            EXPECT_EQ(std::string(buf, std::strlen(c.expected) + 1),
                      std::string(c.expected, std::strlen(c.expected) + 1));
            untouchedFrom = std::strlen(c.expected) + 1;
        }
        EXPECT_EQ(std::string(buf + untouchedFrom, sizeof buf - untouchedFrom),
                  std::string(sizeof buf - untouchedFrom, 'z'))
            << "written past the terminating zero";
    }
}

TEST(LoadString, RegisterReplacesAndIsPerContext) {
    {
        test::TestWorld w;
        registerString(1000, "one");
        registerString(1000, "two");
        char buf[8];
        EXPECT_EQ(LoadString(0, 1000, buf, sizeof buf), 3);
        EXPECT_STREQ(buf, "two");
    }
    test::TestWorld fresh;
    EXPECT_EQ(win::kernel::findString(1000), nullptr);
}

TEST(GetTickCount, IsTheHostClock) {
    test::TestWorld w;
    w.host.now = 123456;
    EXPECT_EQ(GetTickCount(), 123456u);
    w.host.now = 0xFFFFFFF0u;
    EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
}
