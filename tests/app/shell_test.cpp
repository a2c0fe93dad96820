// Message-sequence tests of the saver shell: what the saver window receives
// and does for each kind of input.
#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"
#include "res/dialogs.h"
#include "res/resources.h"
#include "scrnsave/skeleton.h"
#include "support/test_host.h"

namespace {

using qms::host::InputEvent;
using K = qms::host::InputEvent::Kind;

struct Shell {
    qms::test::TestWorld world;
    Shell() {
        world.context->trace().enable("msg");
        world.context->trace().enable("ime");
        world.context->trace().enable("input");
        RegisterStringTable();
        RegisterDialogTemplates();
        hMainInstance = 0x0100;
        LoadString(hMainInstance, 1007, szAppName, sizeof szAppName);
    }

    HWND start() {
        EXPECT_TRUE(AppInit(0x0100, 0, SW_SHOWNORMAL, const_cast<char*>("/s")));
        return hMainWindow;
    }

    // Runs every message that is there now; true once the quit message came.
    bool pump() {
        MSG m;
        while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) return true;
            TranslateMessage(&m);
            DispatchMessage(&m);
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
    // A key press as a keyboard gives it: the key, its character, the release.
    void key(int vk, bool alt = false) {
        InputEvent e;
        e.kind = K::KeyDown;
        e.vk = vk;
        e.alt = alt;
        input(e);
        InputEvent t;
        t.kind = K::Text;
        t.text = qms::host::usKeyText(vk, false);
        t.alt = alt;
        if (!t.text.empty()) input(t);
        e.kind = K::KeyUp;
        input(e);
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

    // The messages the window received, in order, as "NAME wParam" words.
    std::vector<std::string> received(HWND hwnd) const {
        char prefix[32];
        snprintf(prefix, sizeof prefix, " msg: send 0x%04X ", hwnd);
        std::vector<std::string> out;
        std::istringstream lines(world.traceText);
        for (std::string line; std::getline(lines, line);) {
            size_t at = line.find(prefix);
            if (at == std::string::npos) continue;
            std::istringstream rest(line.substr(at + strlen(prefix)));
            std::string name, wparam;
            rest >> name >> wparam;
            out.push_back(name + " " + wparam);
        }
        return out;
    }
    size_t count(HWND hwnd, const std::string& what) const {
        size_t n = 0;
        for (auto& r : received(hwnd))
            if (r == what) ++n;
        return n;
    }
    void clearTrace() { world.traceText.clear(); }
};

// The part of `got` from the first occurrence of `expected[0]`, compared in order.
void expectSequence(const std::vector<std::string>& got, const std::vector<std::string>& expected) {
    auto it = std::find(got.begin(), got.end(), expected.front());
    ASSERT_NE(it, got.end()) << "missing " << expected.front();
    std::vector<std::string> tail(it, got.end());
    tail.resize(std::min(tail.size(), expected.size()));
    EXPECT_EQ(tail, expected);
}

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
    expectSequence(s.received(w), {"WM_NCCREATE 0x0000", "WM_CREATE 0x0000", "WM_SHOWWINDOW 0x0001",
                                   "WM_ACTIVATEAPP 0x0001", "WM_NCACTIVATE 0x0001", "WM_ACTIVATE 0x0001"});
    EXPECT_EQ(GetActiveWindow(), w);
    s.pump();
    // The background is black over the whole screen.
    for (uint32_t p : s.world.host.fb.pixels) ASSERT_EQ(p, 0u);
    EXPECT_FALSE(s.world.host.cursorVisible);
}

TEST(Shell, AKeyEndsTheSaverAndPutsTheInputMethodBackOnlyWhenItWasOn) {
    for (bool imeWasOn : {false, true}) {
        Shell s;
        s.world.host.ime = imeWasOn;
        HWND w = s.start();
        s.key('A');
        EXPECT_TRUE(s.pump());
        EXPECT_FALSE(IsWindow(w));
        expectSequence(s.received(w), {"WM_KEYDOWN 0x0041", "WM_CHAR 0x0061", "WM_CLOSE 0x0000"});
        EXPECT_EQ(s.world.host.ime, imeWasOn);
        bool restored = s.world.traceText.find("WINNLSEnableIME 0x0000 on") != std::string::npos;
        EXPECT_EQ(restored, imeWasOn);
    }
}

TEST(Shell, AltKeyIsATriggerAndTheSystemsCloseAndSaverCommandsAreSwallowed) {
    Shell s;
    HWND w = s.start();
    EXPECT_EQ(SendMessage(w, WM_SYSCOMMAND, SC_CLOSE, 0), 0);
    EXPECT_EQ(SendMessage(w, WM_SYSCOMMAND, SC_SCREENSAVE, 0), 0);
    EXPECT_FALSE(s.pump());
    EXPECT_TRUE(IsWindow(w));
    s.key('X', true);
    EXPECT_TRUE(s.pump());
    EXPECT_EQ(s.count(w, "WM_SYSKEYDOWN 0x0058"), 1u);
}

TEST(Shell, ClickNudgesTheCursorThenEnds) {
    struct Case {
        int x, y, endX, endY;
    } cases[] = {
        {100, 100, 101, 99},  // one step right and up
        {639, 479, 638, 478},  // the corner: the cursor can go neither right nor down
        {639, 200, 639, 199},  // right edge: it could still go down, so x keeps its +1 (clipped)
    };
    for (const Case& c : cases) {
        Shell s;
        HWND w = s.start();
        s.world.host.cx = c.x;
        s.world.host.cy = c.y;
        InputEvent e;
        e.kind = K::ButtonDown;
        e.x = c.x;
        e.y = c.y;
        s.input(e);
        EXPECT_TRUE(s.pump());
        EXPECT_EQ(s.world.host.cx, c.endX) << c.x << "," << c.y;
        EXPECT_EQ(s.world.host.cy, c.endY) << c.x << "," << c.y;
        expectSequence(s.received(w), {"WM_LBUTTONDOWN 0x0001", "WM_CLOSE 0x0000"});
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
    s.input(e);
    EXPECT_FALSE(s.pump());
    EXPECT_EQ(GetActiveWindow(), w);
    EXPECT_EQ(s.count(w, "WM_NCACTIVATE 0x0000"), 1u);
    EXPECT_EQ(s.count(w, "WM_ACTIVATE 0x0000"), 0u);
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
    EXPECT_EQ(s.count(w, "WM_CLOSE 0x0000"), 1u);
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
