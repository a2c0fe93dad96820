// SPDX-License-Identifier: GPL-3.0-or-later
// How the host shows the program's windows: the screen the program asked for
// (the saver's, or desktop windows), and what the host is told of the
// top-level windows in configure mode, to show them as a window of the
// desktop: the visible ones, the top-most first, each with its caption bar
// (less the system-menu box) and its title in UTF-8.
#include <gtest/gtest.h>

#include <optional>

#include "support/test_host.h"
#include "win/gdi/look.h"
#include "win/kernel/cp932.h"
#include "win/user/user.h"

namespace {

LRESULT plain(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProc(hwnd, msg, wParam, lParam); }

// The screen is the one asked for, whatever the first window looks like; a
// program that asks for nothing gets desktop windows.
TEST(TopLevels, TheHostShowsTheScreenTheProgramAskedFor) {
    using qms::host::Mode;
    struct Row {
        const char* name;
        std::optional<Mode> asked;
        DWORD exStyle, style;
        Mode shown;
    } rows[] = {
        {"nothing asked, a top-most popup first", std::nullopt, WS_EX_TOPMOST, WS_POPUP | WS_VISIBLE,
         Mode::Configure},
        {"the saver's screen, a captioned window first", Mode::Saver, 0, WS_POPUP | WS_CAPTION | WS_VISIBLE,
         Mode::Saver},
        {"the saver's screen, its top-most popup", Mode::Saver, WS_EX_TOPMOST, WS_POPUP | WS_VISIBLE, Mode::Saver},
        {"desktop windows, a top-most popup first", Mode::Configure, WS_EX_TOPMOST, WS_POPUP | WS_VISIBLE,
         Mode::Configure},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        qms::test::TestWorld world(800, 600);
        if (r.asked) world.context->setScreenMode(*r.asked);
        WNDCLASS wc{};
        wc.lpfnWndProc = plain;
        wc.lpszClassName = "plain";
        RegisterClass(&wc);
        ASSERT_TRUE(CreateWindowEx(r.exStyle, "plain", "first", r.style, 0, 0, 100, 100, 0, 0, 0, nullptr));
        EXPECT_TRUE(world.host.started);
        EXPECT_EQ(world.host.mode, r.shown);
        // Desktop windows stand on the desktop; the saver's screen has none.
        bool desktop = world.host.fb.at(700, 500) == qms::win::gdi::color::Desktop;
        EXPECT_EQ(desktop, r.shown == Mode::Configure);
    }
}

TEST(TopLevels, VisibleOnesTopMostFirstWithTheirCaptionBars) {
    qms::test::TestWorld world(800, 600);
    WNDCLASS wc{};
    wc.lpfnWndProc = plain;
    wc.lpszClassName = "plain";
    RegisterClass(&wc);
    std::string title = qms::win::cp932::fromUtf8("設定");
    HWND dialog = CreateWindowEx(0, "plain", title.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 40, 30,
                                 300, 200, 0, 0, 0, nullptr);
    CreateWindowEx(0, "plain", "hidden", WS_POPUP | WS_CAPTION, 0, 0, 50, 50, 0, 0, 0, nullptr);
    CreateWindowEx(0, "plain", "box", WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 120, 300, 150, dialog, 0, 0, nullptr);
    CreateWindowEx(0, "plain", "bare", WS_POPUP | WS_VISIBLE, 500, 400, 60, 40, 0, 0, 0, nullptr);
    ASSERT_EQ(world.host.mode, qms::host::Mode::Configure);
    qms::win::user::reportTopLevels();

    using qms::win::gdi::captionBarRect;
    using qms::win::gdi::Rect;
    using qms::win::gdi::sysMenuBoxRect;
    Rect dialogBar = captionBarRect(Rect{40, 30, 340, 230}), boxBar = captionBarRect(Rect{100, 120, 400, 270});
    struct Row {
        const char* title;
        Rect rect, drag;
    } rows[] = {
        {"bare", {500, 400, 560, 440}, {0, 0, 0, 0}},
        {"box", {100, 120, 400, 270}, boxBar},
        {"設定",
         {40, 30, 340, 230},
         {sysMenuBoxRect(Rect{40, 30, 340, 230}).right, dialogBar.top, dialogBar.right, dialogBar.bottom}},
    };
    const auto& got = world.host.arranged;
    ASSERT_EQ(got.size(), std::size(rows));
    for (size_t i = 0; i < got.size(); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.title);
        EXPECT_EQ(got[i].title, r.title);
        EXPECT_EQ((Rect{got[i].left, got[i].top, got[i].right, got[i].bottom}), r.rect);
        EXPECT_EQ((Rect{got[i].dragLeft, got[i].dragTop, got[i].dragRight, got[i].dragBottom}), r.drag);
    }
}

}  // namespace
