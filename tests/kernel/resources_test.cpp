// String resources (LoadString) and the tick count.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/test_host.h"
#include "win/kernel/resources.h"
#include "win/win16.h"

using namespace qms;
using qms::win::kernel::registerString;

TEST(LoadString, CopiesTheCp932Bytes) {
    test::TestWorld w;
    registerString(1003, "パスワード");
    char buf[16];
    EXPECT_EQ(LoadString(0, 1003, buf, sizeof buf), 10);
    EXPECT_STREQ(buf, "\x83\x70\x83\x58\x83\x8F\x81\x5B\x83\x68");
}

TEST(LoadString, MissingIdGivesAnEmptyBuffer) {
    test::TestWorld w;
    char buf[8] = "junk";
    EXPECT_EQ(LoadString(0, 4711, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
}

TEST(LoadString, TruncatesToBufferMaxMinusOne) {
    test::TestWorld w;
    registerString(1001, "control.ini");
    char buf[13];
    std::memset(buf, 'z', sizeof buf);
    EXPECT_EQ(LoadString(0, 1001, buf, 13), 11);  // fits exactly with its zero
    EXPECT_STREQ(buf, "control.ini");
    std::memset(buf, 'z', sizeof buf);
    EXPECT_EQ(LoadString(0, 1001, buf, 5), 4);
    EXPECT_STREQ(buf, "cont");
    EXPECT_EQ(buf[5], 'z');
    EXPECT_EQ(LoadString(0, 1001, buf, 1), 0);
    EXPECT_STREQ(buf, "");
}

TEST(LoadString, ZeroOrNegativeSizeCopiesNothing) {
    test::TestWorld w;
    registerString(1001, "control.ini");
    char buf[4] = "abc";
    EXPECT_EQ(LoadString(0, 1001, buf, 0), 0);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(LoadString(0, 1001, buf, -3), 0);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(LoadString(0, 1001, nullptr, 10), 0);
}

TEST(LoadString, NeverSplitsADoubleByteCharacter) {
    test::TestWorld w;
    registerString(1005, "パスワード変更");  // 14 bytes, all double-byte
    char buf[8];
    EXPECT_EQ(LoadString(0, 1005, buf, 6), 4);  // 5 bytes of room: two characters
    EXPECT_STREQ(buf, "\x83\x70\x83\x58");
    EXPECT_EQ(LoadString(0, 1005, buf, 7), 6);
    EXPECT_EQ(LoadString(0, 1005, buf, 2), 0);
    EXPECT_STREQ(buf, "");
    registerString(1010, "aモ");
    EXPECT_EQ(LoadString(0, 1010, buf, 3), 1);
    EXPECT_STREQ(buf, "a");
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
