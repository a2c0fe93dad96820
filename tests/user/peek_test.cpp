// SPDX-License-Identifier: GPL-3.0-or-later
// PeekMessage with PM_NOREMOVE looks without taking: what it shows stays in
// the queue for the next look, and a timer it shows keeps its due time.
#include <gtest/gtest.h>

#include "support/test_host.h"
#include "user/plain_window.h"
#include "win/user/user.h"

namespace {

struct Peek : ::testing::Test {
    qms::test::TestWorld world;
    HWND hwnd = 0;

    void SetUp() override { hwnd = qms::test::plainWindow(); }
    // The message a look with `remove` finds, 0 for none.
    UINT look(UINT remove, WPARAM* wParam = nullptr) {
        MSG m;
        if (!PeekMessage(&m, 0, 0, 0, remove)) return 0;
        if (wParam) *wParam = m.wParam;
        return m.message;
    }
};

TEST_F(Peek, APostedMessageStaysUntilRemoved) {
    PostMessage(hwnd, WM_USER + 3, 0, 0);
    EXPECT_EQ(look(PM_NOREMOVE), UINT(WM_USER + 3));
    EXPECT_EQ(look(PM_NOREMOVE), UINT(WM_USER + 3)) << "still there for the next look";
    EXPECT_EQ(look(PM_REMOVE), UINT(WM_USER + 3));
    EXPECT_EQ(look(PM_NOREMOVE), 0u);
}

TEST_F(Peek, ADueTimerStaysDueAndKeepsItsPeriod) {
    world.host.now = 1000;
    SetTimer(hwnd, 5, 100, nullptr);  // due at 1100
    world.host.now = 1150;
    WPARAM id = 0;
    EXPECT_EQ(look(PM_NOREMOVE, &id), UINT(WM_TIMER));
    EXPECT_EQ(id, 5u);
    EXPECT_EQ(look(PM_NOREMOVE), UINT(WM_TIMER)) << "a look does not use up the period";
    EXPECT_EQ(look(PM_REMOVE), UINT(WM_TIMER));
    // Taken at 1150: the next period counts from there.
    world.host.now = 1249;
    EXPECT_EQ(look(PM_NOREMOVE), 0u);
    world.host.now = 1250;
    EXPECT_EQ(look(PM_NOREMOVE), UINT(WM_TIMER));
}

}  // namespace
