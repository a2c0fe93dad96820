// SPDX-License-Identifier: GPL-3.0-or-later
// Where input goes: raw input finds its window when the program reads it, a
// disabled window takes none, a press activates an inactive window, and a
// window that a modal dialog disables loses the capture its controls held.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "support/recorder.h"
#include "win/user/controls.h"
#include "win/user/user.h"

namespace {

using K = qms::host::InputEvent::Kind;
using namespace qms::test::sequence;

// `seen` holds "hwnd message" of every press and key.
struct Routing : qms::test::Recorder {
    HWND owner = 0, other = 0;

    std::optional<LRESULT> record(HWND hwnd, UINT msg, WPARAM, LPARAM) override {
        if (msg == WM_LBUTTONDOWN || msg == WM_KEYDOWN || msg == WM_MOUSEACTIVATE)
            seen.push_back(std::to_string(hwnd) + " " + qms::win::user::messageName(msg));
        return std::nullopt;
    }
    void SetUp() override {
        owner = window(0, 0, 300, 300);
        other = window(320, 0, 300, 300);
    }
    void press(int x, int y) {
        queuePointer(K::ButtonDown, x, y);
        queuePointer(K::ButtonUp, x, y);
    }
    void key(int vk) { queueKey(K::KeyDown, vk); }
    void pump() { Recorder::pump(false); }
    std::string got(HWND h, const char* msg) const { return std::to_string(h) + " " + msg; }
};

TEST_F(Routing, InputTakenTogetherFollowsWhatTheFirstMessageChanged) {
    // The first press disables the owner (as a modal dialog opening would);
    // the second, already in the queue, must not reach it.
    SetActiveWindow(owner);
    press(10, 10);
    press(20, 20);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, 0, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE));
    EXPECT_EQ(m.hwnd, owner);
    EnableWindow(owner, FALSE);
    SetActiveWindow(other);
    key('A');
    pump();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), got(owner, "WM_LBUTTONDOWN")), 0);
    // The key goes to the window active when it is read, not when it was typed.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), got(other, "WM_KEYDOWN")), 1);
}

TEST_F(Routing, APressActivatesAnInactiveWindowAndADisabledOneStaysInactive) {
    SetActiveWindow(owner);
    press(400, 10);
    pump();
    EXPECT_EQ(GetActiveWindow(), other);
    EXPECT_NE(std::find(seen.begin(), seen.end(), got(other, "WM_MOUSEACTIVATE")), seen.end());

    EnableWindow(owner, FALSE);
    press(10, 10);
    pump();
    EXPECT_EQ(GetActiveWindow(), other);
    SetFocus(owner);  // a disabled window does not take the focus back either
    EXPECT_EQ(GetActiveWindow(), other);
    EXPECT_NE(GetFocus(), owner);
}

TEST_F(Routing, DisablingAWindowTakesTheCaptureFromItsControls) {
    HWND child = window(10, 10, 50, 50, WS_CHILD | WS_VISIBLE, owner, 7);
    SetCapture(child);
    EnableWindow(owner, FALSE);
    EXPECT_EQ(GetCapture(), 0);
    press(20, 20);
    pump();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), got(child, "WM_LBUTTONDOWN")), 0);
}

// Where a press lands among a window's controls: a disabled control and the
// controls that answer HTTRANSPARENT (texts, group boxes) pass it to what
// lies under them, in the end the parent, without a beep; only a disabled
// top-level window beeps and takes nothing.
TEST_F(Routing, PressesPassOverDisabledAndTransparentControls) {
    world.context->trace().enable("win");
    auto child = [&](const char* cls, DWORD style, int x, int y, int w, int h, int id) {
        return CreateWindowEx(0, cls, "x", style | WS_CHILD | WS_VISIBLE, x, y, w, h, owner, HMENU(id), 0, nullptr);
    };
    HWND plain = child(kClass, 0, 20, 20, 60, 40, 1);  // an ordinary control, inside the group
    HWND group = child("button", BS_GROUPBOX, 10, 10, 200, 100, 2);
    HWND label = child("static", SS_LEFT, 10, 150, 80, 20, 3);
    HWND icon = child("static", SS_ICON, 100, 150, 32, 32, 4);
    HWND greyed = child("button", BS_PUSHBUTTON | WS_DISABLED, 10, 200, 80, 24, 5);
    HWND coveredByGreyed = child(kClass, 0, 150, 200, 40, 24, 6);
    child("button", BS_PUSHBUTTON | WS_DISABLED, 140, 195, 60, 34, 7);  // over the recorder, greyed
    ASSERT_TRUE(plain && group && label && icon && greyed && coveredByGreyed);
    EnableWindow(other, FALSE);
    struct Row {
        const char* what;
        int x, y;
        HWND takes;  // 0: nothing
        bool beep;
    } rows[] = {
        {"an ordinary control inside a group box", 30, 30, plain, false},
        {"the group box's own area: the parent", 150, 60, owner, false},
        {"a label: the parent", 20, 155, owner, false},
        {"an icon static: the parent", 110, 160, owner, false},
        {"a disabled button: the parent, no beep", 20, 210, owner, false},
        {"a control under a disabled one takes it", 160, 210, coveredByGreyed, false},
        {"a disabled top-level window: nothing, a beep", 400, 10, 0, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        seen.clear();
        size_t beeps = world.traceText.size();
        EXPECT_EQ(qms::win::user::windowFromPoint(r.x, r.y), r.takes ? r.takes : other);
        press(r.x, r.y);
        pump();
        bool beeped = world.traceText.find("MessageBeep", beeps) != std::string::npos;
        EXPECT_EQ(beeped, r.beep);
        std::vector<std::string> want;
        if (r.takes) want.push_back(got(r.takes, "WM_LBUTTONDOWN"));
        std::vector<std::string> presses;
        for (const std::string& g : seen)
            if (g.find("WM_LBUTTONDOWN") != std::string::npos) presses.push_back(g);
        EXPECT_EQ(presses, want);
    }
}

// Default processing: the system menu's Close becomes WM_CLOSE, and the
// default for WM_CLOSE destroys the window, each from inside DefWindowProc.
TEST_F(Routing, TheSystemCloseCommandClosesAndDestroysTheWindowByDefault) {
    SetActiveWindow(owner);
    pump();
    log.clear();
    SendMessage(owner, WM_SYSCOMMAND, SC_CLOSE, 0);
    pump();
    EXPECT_FALSE(IsWindow(owner));
    EXPECT_TRUE(sameSequence(log.of(owner), {{WM_SYSCOMMAND, sent | wparam, SC_CLOSE},
                                             {WM_CLOSE, sent | defwinproc},
                                             {WM_SHOWWINDOW, sent | defwinproc | wparam, FALSE},
                                             {WM_KILLFOCUS, sent | defwinproc},
                                             {WM_NCACTIVATE, sent | defwinproc | wparam, FALSE},
                                             {WM_ACTIVATE, sent | defwinproc | wparam | lparam, WA_INACTIVE, other},
                                             {WM_DESTROY, sent | defwinproc},
                                             {WM_NCDESTROY, sent | defwinproc}}));
}

}  // namespace
