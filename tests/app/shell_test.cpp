// SPDX-License-Identifier: GPL-3.0-or-later
// Message-sequence tests of the saver shell: what the saver window receives
// and does for each kind of input.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "host/headless/headless_host.h"
#include "res/dialogs.h"
#include "res/qmsaver.h"
#include "res/resources.h"
#include "scrnsave/skeleton.h"
#include "script_feeder.h"
#include "support/recorder.h"
#include "support/test_host.h"

namespace {

using qms::host::InputEvent;
using K = qms::host::InputEvent::Kind;

struct Shell {
    qms::test::TestWorld world;
    qms::test::MessageLog log;
    Shell() {
        world.context->trace().enable("ime");
        world.context->setScreenMode(qms::host::Mode::Saver);
        InitApplicationGlobals();
        RegisterStringTable();
        RegisterDialogTemplates();
        hMainInstance = 0x0100;
        LoadString(hMainInstance, IDS_APPNAME, szAppName, sizeof szAppName);
    }

    HWND start() {
        EXPECT_TRUE(AppInit(0x0100, 0, SW_SHOWNORMAL, const_cast<char*>("/s")));
        EXPECT_EQ(world.host.mode, qms::host::Mode::Saver) << "the saver covers the screen";
        if (hMainWindow) log.watch(hMainWindow);
        return hMainWindow;
    }

    // Runs every message that is there now; true once the quit message came.
    bool pump() {
        MSG m;
        while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) return true;
            TranslateMessage(&m);
            log.dispatch(m);
        }
        return false;
    }

    void input(InputEvent e) { world.host.input.push_back(e); }
    void move(int x, int y) {
        InputEvent e;
        e.kind = K::MouseMove;
        e.x = x;
        e.y = y;
        input(e);
    }
    void key(int vk, bool alt = false) {
        for (const InputEvent& e : qms::test::keyPress(vk, alt)) input(e);
    }
    void click(int x, int y) {
        InputEvent e;
        e.kind = K::ButtonDown;
        e.x = x;
        e.y = y;
        input(e);
        e.kind = K::ButtonUp;
        input(e);
    }

    // Everything the saver window received since the last call, then forgets it.
    std::vector<qms::test::Msg> taken() {
        std::vector<qms::test::Msg> got = log.of(hMainWindow);
        log.clear();
        return got;
    }
};

using namespace qms::test::sequence;

// The first paint of the saver window: black from the class brush.
const std::vector<Msg> kPaint = {{WM_PAINT, posted}, {WM_NCPAINT, sent}, {WM_ERASEBKGND, sent}};
// The accepted end: the posted close destroys the window, which lets its
// activation go and ends the loop.
const std::vector<Msg> kClosing = {
    {WM_CLOSE, posted},
    {WM_SHOWWINDOW, sent | wparam, FALSE},
    {WM_KILLFOCUS, sent},
    {WM_NCACTIVATE, sent | wparam, FALSE},
    {WM_ACTIVATE, sent | wparam, WA_INACTIVE},
    {WM_DESTROY, sent},
    {WM_NCDESTROY, sent},
};

TEST(Shell, CreationCoversTheScreenTopMostAndSwitchesTheInputMethodOff) {
    Shell s;
    s.world.host.ime = true;
    HWND w = s.start();
    ASSERT_NE(w, 0);
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.right - r.left, 640);
    EXPECT_EQ(r.bottom - r.top, 480);
    EXPECT_TRUE(GetWindowLong(w, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(GetWindowLong(w, GWL_STYLE), LONG(WS_POPUP | WS_VISIBLE));
    EXPECT_FALSE(s.world.host.ime);
    EXPECT_EQ(GetActiveWindow(), w);
    s.pump();
    // The background is black over the whole screen.
    for (uint32_t p : s.world.host.fb.pixels) ASSERT_EQ(p, 0u);
    EXPECT_FALSE(s.world.host.cursorVisible);
}

// The saver window's own procedure in a window of a class that records each
// message first, created as AppInit creates the saver window: its creation,
// showing and activation arrive in order, all sent from inside the call.
qms::test::MessageLog* g_log = nullptr;
LRESULT recordedSaverProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    g_log->note(hwnd, msg, wParam, lParam);
    qms::test::MessageLog::Depth inside(*g_log);
    return ScreenSaverProc(hwnd, msg, wParam, lParam);
}

TEST(Shell, TheSaverWindowIsCreatedShownAndActivatedInOrder) {
    Shell s;
    g_log = &s.log;
    WNDCLASS wc{};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = recordedSaverProc;
    wc.hbrBackground = HBRUSH(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = "RecordedSaverClass";
    ASSERT_TRUE(RegisterClass(&wc));
    HWND w = CreateWindowEx(WS_EX_TOPMOST, "RecordedSaverClass", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, 0, 0,
                            0x0100, 0);
    ASSERT_NE(w, 0);
    EXPECT_TRUE(sameSequence(s.log.of(w), {{WM_NCCREATE, sent},
                                           {WM_CREATE, sent},
                                           {WM_SHOWWINDOW, sent | wparam, TRUE},
                                           {WM_ACTIVATEAPP, sent | wparam, TRUE},
                                           {WM_NCACTIVATE, sent | wparam, TRUE},
                                           {WM_ACTIVATE, sent | wparam, WA_ACTIVE},
                                           {WM_SETFOCUS, sent},
                                           {WM_SETCURSOR, sent}}));
    g_log = nullptr;
}

TEST(Shell, AKeyEndsTheSaverAndPutsTheInputMethodBackOnlyWhenItWasOn) {
    for (bool imeWasOn : {false, true}) {
        Shell s;
        s.world.host.ime = imeWasOn;
        HWND w = s.start();
        s.taken();
        s.key('A');
        EXPECT_TRUE(s.pump());
        EXPECT_FALSE(IsWindow(w));
        EXPECT_TRUE(sameSequence(
            s.taken(),
            std::vector<Msg>{{WM_KEYDOWN, posted | wparam, 'A'}, {WM_CHAR, posted | wparam, 'a'}} + kClosing));
        EXPECT_EQ(s.world.host.ime, imeWasOn);
        bool restored = s.world.traceText.find("WINNLSEnableIME 0x0000 on") != std::string::npos;
        EXPECT_EQ(restored, imeWasOn);
    }
}

TEST(Shell, AltKeyIsATriggerAndTheSystemsCloseAndSaverCommandsAreSwallowed) {
    Shell s;
    HWND w = s.start();
    s.taken();
    EXPECT_EQ(SendMessage(w, WM_SYSCOMMAND, SC_CLOSE, 0), 0);
    EXPECT_EQ(SendMessage(w, WM_SYSCOMMAND, SC_SCREENSAVE, 0), 0);
    EXPECT_FALSE(s.pump());
    EXPECT_TRUE(IsWindow(w));
    EXPECT_TRUE(sameSequence(s.taken(), std::vector<Msg>{{WM_SYSCOMMAND, sent | wparam, SC_CLOSE},
                                                         {WM_SYSCOMMAND, sent | wparam, SC_SCREENSAVE}} +
                                            kPaint));
    s.key('X', true);
    EXPECT_TRUE(s.pump());
    EXPECT_TRUE(sameSequence(
        s.taken(),
        std::vector<Msg>{{WM_SYSKEYDOWN, posted | wparam, 'X'}, {WM_SYSCHAR, posted | wparam, 'x'}} + kClosing));
}

TEST(Shell, ClickNudgesTheCursorThenEnds) {
    struct Case {
        int x, y, endX, endY;
    } cases[] = {
        {100, 100, 101, 99},   // one step right and up
        {639, 479, 638, 478},  // the corner: the cursor can go neither right nor down
        {639, 200, 639, 199},  // right edge: it could still go down, so x keeps its +1 (clipped)
    };
    for (const Case& c : cases) {
        Shell s;
        s.start();
        s.world.host.cx = c.x;
        s.world.host.cy = c.y;
        InputEvent e;
        e.kind = K::ButtonDown;
        e.x = c.x;
        e.y = c.y;
        s.taken();
        s.input(e);
        EXPECT_TRUE(s.pump());
        EXPECT_EQ(s.world.host.cx, c.endX) << c.x << "," << c.y;
        EXPECT_EQ(s.world.host.cy, c.endY) << c.x << "," << c.y;
        EXPECT_TRUE(sameSequence(s.taken(), std::vector<Msg>{{WM_SETCURSOR, sent | optional},
                                                             {WM_LBUTTONDOWN, posted | wparam, MK_LBUTTON}} +
                                                kClosing));
    }
}

TEST(Shell, MovementEndsBeyondThreePixelsFromTheFirstPosition) {
    struct Case {
        int dx, dy;
        bool ends;
    } cases[] = {{3, 0, false}, {2, 1, false}, {2, 2, true}, {4, 0, true}, {0, -4, true}};
    for (const Case& c : cases) {
        Shell s;
        HWND w = s.start();
        s.move(300, 200);  // the first move only takes the reference
        EXPECT_FALSE(s.pump());
        s.move(300 + c.dx, 200 + c.dy);
        EXPECT_EQ(s.pump(), c.ends) << c.dx << "+" << c.dy;
        EXPECT_EQ(IsWindow(w) != 0, !c.ends);
    }
}

TEST(Shell, SmallMovesAddUpFromTheReference) {
    Shell s;
    s.start();
    for (auto [x, y] : {std::pair{10, 10}, {11, 10}, {12, 11}}) {
        s.move(x, y);
        EXPECT_FALSE(s.pump());
    }
    s.move(12, 12);
    EXPECT_TRUE(s.pump());
}

TEST(Shell, DeactivationIsRefusedWhileNoEndIsUnderWay) {
    Shell s;
    HWND w = s.start();
    InputEvent e;
    e.kind = K::Deactivate;
    s.taken();
    s.input(e);
    EXPECT_FALSE(s.pump());
    EXPECT_EQ(GetActiveWindow(), w);
    // Refused: no WM_ACTIVATE follows.
    EXPECT_TRUE(sameSequence(s.taken(), std::vector<Msg>{{WM_NCACTIVATE, sent | wparam, FALSE}} + kPaint));
    // A deactivation message takes the reference first, and ends only beyond it.
    EXPECT_EQ(SendMessage(w, WM_ACTIVATE, WA_INACTIVE, 0), 0);
    s.world.host.cx += 2;
    SendMessage(w, WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_FALSE(s.pump());
    s.world.host.cx += 2;
    SendMessage(w, WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_TRUE(s.pump());
}

TEST(Shell, ASecondTriggerWhileTheEndRunsReturnsZeroAndPostsNothing) {
    Shell s;
    HWND w = s.start();
    s.taken();
    s.world.host.cx = 50;
    s.world.host.cy = 50;
    EXPECT_EQ(SendMessage(w, WM_KEYDOWN, 'A', 1), 0);
    // The window is closing: further triggers are swallowed, the nudge still happens.
    EXPECT_EQ(SendMessage(w, WM_KEYDOWN, 'B', 1), 0);
    EXPECT_EQ(SendMessage(w, WM_LBUTTONDOWN, MK_LBUTTON, 0), 0);
    EXPECT_EQ(s.world.host.cx, 51);
    EXPECT_EQ(s.world.host.cy, 49);
    // Now the deactivation is let through.
    EXPECT_NE(SendMessage(w, WM_NCACTIVATE, FALSE, 0), 0);
    EXPECT_TRUE(s.pump());
    EXPECT_TRUE(sameSequence(s.taken(), std::vector<Msg>{{WM_KEYDOWN, sent | wparam, 'A'},
                                                         {WM_KEYDOWN, sent | wparam, 'B'},
                                                         {WM_LBUTTONDOWN, sent},
                                                         {WM_NCACTIVATE, sent | wparam, FALSE}} +
                                            kClosing))
        << "one close only";
}

TEST(Shell, KeyUpCharactersAndDoubleClicksAreNoTriggers) {
    Shell s;
    HWND w = s.start();
    EXPECT_EQ(SendMessage(w, WM_KEYUP, 'A', 0), 0);
    EXPECT_EQ(SendMessage(w, WM_CHAR, 'a', 0), 0);
    SendMessage(w, WM_LBUTTONDBLCLK, 0, 0);
    EXPECT_FALSE(s.pump());
    EXPECT_TRUE(IsWindow(w));
}

TEST(Shell, ASecondInstanceMakesNoWindow) {
    Shell s;
    EXPECT_FALSE(AppInit(0x0100, 0x0100, SW_SHOWNORMAL, const_cast<char*>("/s")));
    EXPECT_EQ(s.world.host.started, false);
}

// The F1 hook: a key in a dialog's control raises the help message at the
// dialog; other hook codes and messages pass as the hook's contract says.
LRESULT recordingProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

TEST(Shell, F1InADialogControlPostsTheHelpMessageToTheDialog) {
    Shell s;
    MyHelpMessage = RegisterWindowMessage(szAppName);
    WNDCLASS wc{};
    wc.lpfnWndProc = recordingProc;
    wc.lpszClassName = "probe";
    RegisterClass(&wc);
    HWND dlg = CreateWindowEx(0, "probe", "", WS_POPUP, 0, 0, 100, 100, 0, 0, 0, nullptr);
    HWND ctl = CreateWindowEx(0, "probe", "", WS_CHILD, 0, 0, 10, 10, dlg, HMENU(5), 0, nullptr);
    HWND inner = CreateWindowEx(0, "probe", "", WS_CHILD, 0, 0, 5, 5, ctl, HMENU(6), 0, nullptr);

    MSG f1{};
    f1.hwnd = inner;
    f1.message = WM_KEYDOWN;
    f1.wParam = VK_F1;
    EXPECT_EQ(HELPMESSAGEFILTERHOOKFUNCTION(MSGF_DIALOGBOX, 0, PtrToLParam(&f1)), 1);
    MSG posted;
    ASSERT_TRUE(PeekMessage(&posted, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(posted.hwnd, dlg);
    EXPECT_EQ(posted.message, MyHelpMessage);

    // In a message box (code 1) the key is not consumed and nothing is posted.
    EXPECT_EQ(HELPMESSAGEFILTERHOOKFUNCTION(MSGF_MESSAGEBOX, 0, PtrToLParam(&f1)), 0);
    // A key without a window is consumed, and nothing is posted.
    f1.hwnd = 0;
    EXPECT_EQ(HELPMESSAGEFILTERHOOKFUNCTION(MSGF_DIALOGBOX, 0, PtrToLParam(&f1)), 1);
    // Other keys pass on (no hook before ours: 0).
    f1.hwnd = ctl;
    f1.wParam = 'A';
    EXPECT_EQ(HELPMESSAGEFILTERHOOKFUNCTION(MSGF_DIALOGBOX, 0, PtrToLParam(&f1)), 0);
    EXPECT_FALSE(PeekMessage(&posted, 0, 0, 0, PM_REMOVE));
}

}  // namespace
