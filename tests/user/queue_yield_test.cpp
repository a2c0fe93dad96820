// SPDX-License-Identifier: GPL-3.0-or-later
// Work posted to yield: it comes only once GetMessage has given everything
// else there is (posted messages, input, paint, due timers) and shown what
// was drawn, and, when it waits for a wake-up, once the host wakes the
// program or its latest time comes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_host.h"
#include "win/screen.h"
#include "win/user/schedule.h"
#include "win/user/user.h"

namespace {

std::vector<std::string>* gGot = nullptr;
qms::test::TestHost* gHost = nullptr;

LRESULT recordProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto note = [&](const std::string& what) { gGot->push_back(what); };
    switch (msg) {
        case WM_USER + 1: note("yielding, after " + std::to_string(gHost->presents) + " presents"); return 0;
        case WM_USER + 2: note("posted"); return 0;
        case WM_KEYDOWN: note("key"); return 0;
        case WM_TIMER: note("timer"); return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            note("paint");
            return 0;
        }
        default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

struct YieldingPosts : ::testing::Test {
    qms::test::TestWorld world;
    std::vector<std::string> got;
    HWND hwnd = 0;

    void SetUp() override {
        gGot = &got;
        gHost = &world.host;
        WNDCLASS wc{};
        wc.lpfnWndProc = recordProc;
        wc.lpszClassName = "recorder";
        RegisterClass(&wc);
        hwnd = CreateWindowEx(0, "recorder", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, 0, 0, 0, nullptr);
        SetFocus(hwnd);
        // What showing the window asked for is done with.
        MSG m;
        while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
        got.clear();
    }
    void TearDown() override {
        gGot = nullptr;
        gHost = nullptr;
    }
    // Gets and dispatches messages until `count` were recorded, or until
    // the clock reaches `until` (when given).
    void run(size_t count, std::optional<uint32_t> until = std::nullopt) {
        if (until) qms::win::user::PostMessageAt(hwnd, WM_USER + 9, 0, 0, *until);
        MSG m;
        while (got.size() < count && GetMessage(&m, 0, 0, 0)) {
            if (m.message == WM_USER + 9) break;
            DispatchMessage(&m);
        }
    }
};

TEST_F(YieldingPosts, ComeAfterEverythingElseAndAfterThePresent) {
    SetTimer(hwnd, 1, 10, nullptr);
    world.host.now += 10;
    qms::win::user::PostMessageWhenIdle(hwnd, WM_USER + 1, 0, 0);
    PostMessage(hwnd, WM_USER + 2, 0, 0);
    qms::host::InputEvent key;
    key.kind = qms::host::InputEvent::Kind::KeyDown;
    key.vk = 'A';
    world.host.input.push_back(key);
    InvalidateRect(hwnd, nullptr, FALSE);
    qms::win::invalidateScreenArea(0, 0, 10, 10);
    const int presents = world.host.presents;
    run(5);
    KillTimer(hwnd, 1);
    EXPECT_EQ(got, (std::vector<std::string>{"posted", "key", "paint", "timer",
                                             "yielding, after " + std::to_string(presents + 1) + " presents"}));
}

TEST_F(YieldingPosts, OnesWaitingForAWakeUpComeWithItOrAtTheirLatest) {
    const uint32_t t0 = world.host.now;
    // No wake-up: posted at its latest time, not before.
    qms::win::user::PostMessageOnWake(hwnd, WM_USER + 1, 0, 0, t0 + 100);
    run(1, t0 + 99);
    EXPECT_TRUE(got.empty());
    run(1, t0 + 200);
    EXPECT_EQ(world.host.now, t0 + 100);
    ASSERT_EQ(got.size(), 1u);
    // A wake-up: posted then, with the clock where it was.
    got.clear();
    qms::win::user::PostMessageOnWake(hwnd, WM_USER + 1, 0, 0, std::nullopt);
    run(1, world.host.now + 50);
    EXPECT_TRUE(got.empty()) << "nothing wakes it";
    const uint32_t woken = world.host.now;
    world.host.wake();
    run(1, woken + 1000);
    EXPECT_EQ(world.host.now, woken);
    EXPECT_EQ(got.size(), 1u);
}

}  // namespace
