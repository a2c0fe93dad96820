// SPDX-License-Identifier: GPL-3.0-or-later
// Due times across the wrap of the tick count (2^32 ms): timers and
// scheduled posts fire neither early nor never, and the loop waits for the
// due time that really comes first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/ticks.h"
#include "support/test_host.h"
#include "user/plain_window.h"
#include "win/user/schedule.h"
#include "win/user/user.h"

namespace {

using qms::host::earlierTick;
using qms::host::tickBefore;
using qms::host::tickReached;
using qms::host::ticksUntil;

TEST(Ticks, CompareModulo2To32) {
    struct Row {
        uint32_t a, b;
        bool before;  // a comes before b
    } rows[] = {
        {1, 2, true},
        {2, 1, false},
        {5, 5, false},
        {0xFFFFFFF0u, 0x10, true},  // across the wrap
        {0x10, 0xFFFFFFF0u, false},
        {0xFFFFFFFFu, 0, true},
        {0, 0x7FFFFFFFu, true},  // the farthest ahead that still counts as later
        {0x80000000u, 0xFFFFFFFFu, true},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_EQ(tickBefore(r.a, r.b), r.before);
        EXPECT_EQ(tickReached(r.a, r.b), !r.before);
        EXPECT_EQ(earlierTick(r.a, r.b), r.before ? r.a : r.b);
        EXPECT_EQ(earlierTick(r.b, r.a), r.before ? r.a : r.b);
        EXPECT_EQ(ticksUntil(r.a, r.b), r.before ? r.b - r.a : 0u);
    }
}

struct TickWrap : ::testing::Test {
    qms::test::TestWorld world;
    HWND hwnd = 0;

    void SetUp() override { hwnd = qms::test::plainWindow(); }
    // The timer ids and private messages that are due at tick `t`, in queue order.
    std::vector<std::string> dueAt(uint32_t t) {
        world.host.now = t;
        std::vector<std::string> got;
        MSG m;
        while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
            if (m.message == WM_TIMER) got.push_back("timer " + std::to_string(m.wParam));
            if (m.message >= WM_USER) got.push_back("post " + std::to_string(m.message - WM_USER));
        }
        return got;
    }
};

using Got = std::vector<std::string>;

TEST_F(TickWrap, TimersFireOnTimeAcrossTheWrap) {
    world.host.now = 0xFFFFFF00u;
    SetTimer(hwnd, 1, 1000, nullptr);  // due at 0x2E8, after the wrap
    SetTimer(hwnd, 2, 100, nullptr);   // due at 0xFFFFFF64, before it
    EXPECT_EQ(dueAt(0xFFFFFF63u), Got{});
    EXPECT_EQ(dueAt(0xFFFFFFFFu), Got{"timer 2"});
    KillTimer(hwnd, 2);
    EXPECT_EQ(dueAt(0x2E7), Got{});
    EXPECT_EQ(dueAt(0x2E8), Got{"timer 1"});
    // Its next interval counts from there.
    EXPECT_EQ(dueAt(0x6CF), Got{});
    EXPECT_EQ(dueAt(0x6D0), Got{"timer 1"});
}

TEST_F(TickWrap, ATimerDueBeforeTheWrapFiresAfterIt) {
    world.host.now = 0xFFFFFFF0u;
    SetTimer(hwnd, 7, 10, nullptr);  // due at 0xFFFFFFFA
    EXPECT_EQ(dueAt(0x10), Got{"timer 7"});
}

TEST_F(TickWrap, ScheduledPostsComeOnTimeAndInOrder) {
    using qms::win::user::PostMessageAt;
    world.host.now = 0xFFFFFFF0u;
    PostMessageAt(hwnd, WM_USER + 1, 0, 0, 0x5);          // after the wrap
    PostMessageAt(hwnd, WM_USER + 2, 0, 0, 0xFFFFFFFAu);  // before it
    EXPECT_EQ(dueAt(0xFFFFFFF9u), Got{});
    EXPECT_EQ(dueAt(0x10), (Got{"post 2", "post 1"}));
}

TEST_F(TickWrap, TheLoopWaitsForTheEarlierDueTime) {
    world.host.now = 0xFFFFFFF0u;
    SetTimer(hwnd, 1, 0x20, nullptr);  // due at 0x10
    SetTimer(hwnd, 2, 0x08, nullptr);  // due at 0xFFFFFFF8, first
    MSG m;
    ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
    EXPECT_EQ(m.message, UINT(WM_TIMER));
    EXPECT_EQ(m.wParam, 2u);
    EXPECT_EQ(world.host.now, 0xFFFFFFF8u);
}

}  // namespace
