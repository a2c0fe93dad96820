// SPDX-License-Identifier: GPL-3.0-or-later
// The edit, combo box, scroll bar and icon static controls, the system menu,
// message boxes and help: what each control tells its parent, and its state.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/recorder.h"
#include "support/test_host.h"
#include "draw_util.h"
#include "win/gdi/font.h"
#include "win/gdi/look.h"
#include "win/kernel/cp932.h"
#include "win/user/control_procs.h"
#include "win/user/user.h"

namespace {

using qms::host::InputEvent;
using K = qms::host::InputEvent::Kind;

// `seen` holds what the parent window received: "WM_COMMAND id code" and
// "WM_HSCROLL code pos".
struct Controls : qms::test::Recorder {
    // Made by SetUp as a borderless pop-up at the screen's origin, so a child's position in it is
    // also its screen position.
    HWND parent = 0;
    HWND lastScrollBar = 0;

    std::optional<LRESULT> record(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override {
        char buf[64];
        if (msg == WM_COMMAND) {
            snprintf(buf, sizeof buf, "WM_COMMAND %u 0x%04X", wParam, HIWORD(lParam));
            seen.push_back(buf);
            return 0;
        }
        if (msg == WM_HSCROLL || msg == WM_VSCROLL) {
            snprintf(buf, sizeof buf, "%s %u %u", msg == WM_HSCROLL ? "WM_HSCROLL" : "WM_VSCROLL", wParam,
                     LOWORD(lParam));
            seen.push_back(buf);
            lastScrollBar = HWND(HIWORD(lParam));
            return 0;
        }
        return std::nullopt;
    }
    void SetUp() override {
        parent = window(0, 0, 400, 300, WS_POPUP | WS_VISIBLE, 0, 0, 1);
        ASSERT_TRUE(parent);
    }
    HWND child(const char* cls, DWORD style, int x, int y, int w, int h, int id, const char* text = "") {
        return CreateWindowEx(0, cls, text, style | WS_CHILD | WS_VISIBLE, x, y, w, h, parent, HMENU(id), 1, nullptr);
    }
    void chars(HWND h, const std::string& s) {
        for (unsigned char c : s) SendMessage(h, WM_CHAR, c, 1);
    }
    std::string text(HWND h) {
        char buf[64];
        GetWindowText(h, buf, sizeof buf);
        return buf;
    }
    void mouse(K kind, int x, int y) { queuePointer(kind, x, y); }
    bool saw(const std::string& what) const { return std::find(seen.begin(), seen.end(), what) != seen.end(); }
};

TEST_F(Controls, PasswordEditKeepsItsTextOutOfTheWindowAndTheTrace) {
    // Both channels must be on before the typing, or the search of the trace at the end would find
    // nothing for the wrong reason.
    world.context->trace().enable("msg");
    world.context->trace().enable("dump");
    HWND e = child("edit", ES_PASSWORD | WS_BORDER | WS_TABSTOP, 10, 10, 120, 22, 107);
    SetFocus(e);
    EXPECT_TRUE(saw("WM_COMMAND 107 0x0100"));  // EN_SETFOCUS
    seen.clear();
    chars(e, "Secret");
    EXPECT_EQ(text(e), "Secret");
    EXPECT_TRUE(saw("WM_COMMAND 107 0x0300"));  // EN_CHANGE
    // GetWindowText has just returned the password, yet the window record's own text is empty: the
    // control must answer from somewhere the dump does not print.
    EXPECT_TRUE(qms::win::user::get(e).text.empty()) << "the dump shows the window's text";
    EXPECT_TRUE(qms::win::user::isPasswordField(e));
    EXPECT_EQ(SendMessage(e, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
    EXPECT_EQ(world.traceText.find("Secret"), std::string::npos);
    SetFocus(0);
    EXPECT_TRUE(saw("WM_COMMAND 107 0x0200"));  // EN_KILLFOCUS
}

TEST_F(Controls, EditLimitCaretAndDeletion) {
    HWND e = child("edit", WS_BORDER, 10, 10, 200, 22, 5);
    SetFocus(e);
    // The limit counts bytes. Of "abcdef" the first four go in; 'e' and 'f' are refused and
    // reported with EN_MAXTEXT.
    SendMessage(e, EM_LIMITTEXT, 4, 0);
    chars(e, "abcdef");
    EXPECT_EQ(text(e), "abcd");
    EXPECT_TRUE(saw("WM_COMMAND 5 0x0501"));  // EN_MAXTEXT
    // The caret stands at 4, after 'd'. Two steps left put it at 2, between 'b' and 'c', so
    // Backspace takes 'b' and leaves it at 1, where Delete takes 'c'.
    SendMessage(e, WM_KEYDOWN, VK_LEFT, 0);
    SendMessage(e, WM_KEYDOWN, VK_LEFT, 0);
    SendMessage(e, WM_CHAR, VK_BACK, 0);  // removes 'b'
    EXPECT_EQ(text(e), "acd");
    SendMessage(e, WM_KEYDOWN, VK_DELETE, 0);  // removes 'c'
    EXPECT_EQ(text(e), "ad");
    SendMessage(e, WM_KEYDOWN, VK_HOME, 0);
    SendMessage(e, WM_CHAR, 'x', 0);
    EXPECT_EQ(text(e), "xad");
    SendMessage(e, WM_KEYDOWN, VK_END, 0);
    SendMessage(e, WM_CHAR, 'y', 0);
    EXPECT_EQ(text(e), "xady");
    // Select all, then a character replaces the selection.
    SendMessage(e, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
    // The end 0xFFFF is cut to the text's length, 4. The reply has the start in the low word and
    // the end in the high word.
    EXPECT_EQ(SendMessage(e, EM_GETSEL, 0, 0), MAKELONG(0, 4));
    // The text is at its limit of 4 bytes, so 'z' fits because the selection is taken out before
    // the length counts.
    SendMessage(e, WM_CHAR, 'z', 0);
    EXPECT_EQ(text(e), "z");
    // Tab, Enter and Esc are not text.
    chars(e, "\t\r\x1b");
    EXPECT_EQ(text(e), "z");
    // SetWindowText replaces the text and tells the parent.
    seen.clear();
    SetWindowText(e, "");
    EXPECT_EQ(text(e), "");
    EXPECT_TRUE(saw("WM_COMMAND 5 0x0300"));
}

TEST_F(Controls, EditTakesADoubleByteCharacterWhole) {
    HWND e = child("edit", ES_PASSWORD, 10, 10, 200, 22, 5);
    SetFocus(e);
    std::string kana = qms::win::cp932::fromUtf8("あ");
    // The byte sums below rely on this size: 'a' and one kana make 3 bytes, a second kana would
    // make 5.
    ASSERT_EQ(kana.size(), 2u);
    SendMessage(e, EM_LIMITTEXT, 3, 0);
    chars(e, "a" + kana + kana);  // the second one does not fit the limit of 3 bytes
    EXPECT_EQ(text(e), "a" + kana);
    // One Backspace must remove both bytes; taking one would leave a lone lead byte behind the
    // 'a'.
    SendMessage(e, WM_CHAR, VK_BACK, 0);
    EXPECT_EQ(text(e), "a");
}

// A field without ES_AUTOHSCROLL takes no more than it shows; one with it
// takes everything up to its limit. Either way its drawing stays inside the
// field and its characters inside the text rectangle.
TEST_F(Controls, EditWithoutAutoScrollStopsAtItsVisibleWidth) {
    auto font = qms::win::gdi::systemFont();
    ASSERT_TRUE(font);
    const std::string typed = "abcdefghijklmnopqrstuvwxyz";
    // The same field is tried with both styles, so the style bit is the one difference between the
    // two expected results.
    for (DWORD scroll : {DWORD(0), DWORD(ES_AUTOHSCROLL)}) {
        SCOPED_TRACE(scroll ? "ES_AUTOHSCROLL" : "no ES_AUTOHSCROLL");
        seen.clear();
        // The password-entry dialog's field: 160 x 28 pixels in the system font.
        HWND e = child("edit", ES_PASSWORD | WS_BORDER | WS_TABSTOP | scroll, 10, 10, 160, 28, 107);
        SetFocus(e);
        RECT c;
        GetClientRect(e, &c);
        const qms::win::gdi::Rect textBox = qms::win::gdi::editTextRect({0, 0, c.right, c.bottom}, *font);
        // Integer division drops a character that would show in part, so `shown` counts whole
        // characters.
        const size_t shown = size_t(textBox.width() / font->charWidth());
        // If the whole alphabet fitted, the field without scrolling would have nothing to refuse
        // and the comparison would prove nothing.
        ASSERT_LT(shown, typed.size());
        chars(e, typed);
        EXPECT_EQ(text(e), scroll ? typed : typed.substr(0, shown));
        EXPECT_EQ(saw("WM_COMMAND 107 0x0501"), !scroll) << "EN_MAXTEXT when a character does not fit";

        SetFocus(0);  // no caret: it stands after the last character
        auto& fb = world.host.framebuffer();
        // A marker colour for the whole screen: a pixel outside the field that no longer has it
        // was drawn by the field's painting.
        constexpr uint32_t kPaper = 0x00123456;
        std::fill(fb.pixels.begin(), fb.pixels.end(), kPaper);
        InvalidateRect(e, nullptr, FALSE);
        // Paints at once instead of waiting for the message loop, so the pixels can be checked on
        // the next lines.
        UpdateWindow(e);
        RECT w;
        GetWindowRect(e, &w);
        EXPECT_EQ(qms::test::changedOutside(fb, {w.left, w.top, w.right, w.bottom}, kPaper), 0);
        // Between the text rectangle and the frame, on the right: the field's colour only.
        RECT cs = qms::win::user::clientRectScreen(qms::win::user::get(e));
        // The loops leave out one pixel at the top, bottom and right, where the WS_BORDER frame is
        // drawn.
        for (int y = cs.top + 1; y < cs.bottom - 1; ++y)
            for (int x = cs.left + textBox.right; x < cs.right - 1; ++x)
                ASSERT_EQ(fb.at(x, y), qms::win::gdi::color::Window) << x << "," << y;
        // The next pass puts its field at the same place with the same id, so this one has to go
        // first.
        DestroyWindow(e);
    }
}

TEST_F(Controls, ComboBoxListSelectionAndNotifications) {
    HWND c = child("combobox", CBS_DROPDOWNLIST | WS_TABSTOP, 10, 10, 150, 120, 1007);
    RECT r;
    GetWindowRect(c, &r);
    EXPECT_LT(r.bottom - r.top, 40) << "the closed control is as high as its field";
    for (const char* t : {"Alpha", "Beta", "Gamma"}) SendMessage(c, CB_ADDSTRING, 0, PtrToLParam(t));
    EXPECT_EQ(SendMessage(c, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessage(c, CB_SETCURSEL, 5, 0), CB_ERR);
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), CB_ERR);
    char buf[16];
    EXPECT_EQ(SendMessage(c, CB_GETLBTEXT, 2, PtrToLParam(buf)), 5);
    EXPECT_STREQ(buf, "Gamma");

    SetFocus(c);
    EXPECT_TRUE(saw("WM_COMMAND 1007 0x0003"));  // CBN_SETFOCUS
    SendMessage(c, WM_KEYDOWN, VK_DOWN, 0);      // no selection: the first item
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 0);
    SendMessage(c, WM_KEYDOWN, VK_END, 0);
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 2);
    SendMessage(c, WM_KEYDOWN, VK_DOWN, 0);  // stays at the last
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 2);
    SendMessage(c, WM_CHAR, 'b', 0);  // a letter picks the item that starts with it
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 1);
    EXPECT_TRUE(saw("WM_COMMAND 1007 0x0001"));  // CBN_SELCHANGE

    // Alt+Down opens the list; arrows move in it; Esc closes and puts the selection back.
    seen.clear();
    SendMessage(c, WM_SYSKEYDOWN, VK_DOWN, 1L << 29);
    EXPECT_TRUE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_TRUE(saw("WM_COMMAND 1007 0x0007"));  // CBN_DROPDOWN
    SendMessage(c, WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 0);
    SendMessage(c, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 1);
    EXPECT_TRUE(saw("WM_COMMAND 1007 0x0008"));  // CBN_CLOSEUP

    // F4 opens it; Enter keeps what the arrows chose.
    SendMessage(c, WM_KEYDOWN, VK_F4, 0);
    SendMessage(c, WM_KEYDOWN, VK_DOWN, 0);
    SendMessage(c, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_FALSE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 2);

    SetFocus(0);
    EXPECT_TRUE(saw("WM_COMMAND 1007 0x0004"));  // CBN_KILLFOCUS
}

TEST_F(Controls, ComboBoxOpensOnAClickAndTakesAClickInItsList) {
    HWND c = child("combobox", CBS_DROPDOWNLIST | WS_TABSTOP, 10, 10, 150, 120, 9);
    for (const char* t : {"One", "Two", "Three"}) SendMessage(c, CB_ADDSTRING, 0, PtrToLParam(t));
    SendMessage(c, CB_SETCURSEL, 0, 0);
    // The point lies 5 pixels below the control's top edge, inside the closed field. The release
    // that follows must not close the list again.
    mouse(K::ButtonDown, 50, 15);
    mouse(K::ButtonUp, 50, 15);
    pump();
    ASSERT_TRUE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0)) << "a click on the field opens the list";
    EXPECT_EQ(GetFocus(), c);
    RECT field;
    GetWindowRect(c, &field);
    // The list is a pop-up window below the field, over everything.
    HWND list = qms::win::user::windowFromPoint(50, field.bottom + 5);
    ASSERT_TRUE(list);
    EXPECT_NE(list, parent);
    auto font = qms::win::gdi::systemFont();
    ASSERT_TRUE(font);
    // Skips one pixel for the list's border and two whole items, then goes 2 pixels into the
    // third, which is index 2.
    int third = field.bottom + 1 + 2 * qms::win::gdi::comboItemHeight(*font) + 2;
    mouse(K::ButtonDown, 50, third);
    mouse(K::ButtonUp, 50, third);
    pump();
    EXPECT_FALSE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 2);
    // Closing destroys the list window rather than hiding it, and the mouse capture has to be
    // released with it.
    EXPECT_FALSE(IsWindow(list));
    EXPECT_EQ(GetCapture(), 0);
}

TEST_F(Controls, ScrollBarRangePositionKeysAndMouse) {
    HWND s = child("scrollbar", SBS_HORZ | WS_TABSTOP, 10, 10, 142, 17, 1009);
    SetScrollRange(s, SB_CTL, 0, 7, TRUE);
    SetScrollPos(s, SB_CTL, 9, TRUE);
    EXPECT_EQ(GetScrollPos(s, SB_CTL), 7) << "the position stays inside the range";
    EXPECT_EQ(SetScrollPos(s, SB_CTL, 3, TRUE), 7);

    SendMessage(s, WM_KEYDOWN, VK_RIGHT, 0);
    SendMessage(s, WM_KEYUP, VK_RIGHT, 0);
    SendMessage(s, WM_KEYDOWN, VK_PRIOR, 0);
    SendMessage(s, WM_KEYDOWN, VK_HOME, 0);
    SendMessage(s, WM_KEYDOWN, VK_END, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"WM_HSCROLL 1 0", "WM_HSCROLL 8 0", "WM_HSCROLL 2 0", "WM_HSCROLL 6 0",
                                              "WM_HSCROLL 7 0"}));
    EXPECT_EQ(lastScrollBar, s) << "the high word of lParam is the scroll bar";
    EXPECT_EQ(GetScrollPos(s, SB_CTL), 3) << "the bar moves only when its parent sets it";

    // The arrows and the page areas, by mouse.
    auto l = qms::win::gdi::layoutHScroll(qms::win::gdi::Rect{0, 0, 142, 17}, 0, 7, 3);
    struct Case {
        int x;
        const char* code;
    } cases[] = {{l.leftArrow.left + 3, "WM_HSCROLL 0 0"},
                 {l.rightArrow.left + 3, "WM_HSCROLL 1 0"},
                 {l.thumb.left - 3, "WM_HSCROLL 2 0"},
                 {l.thumb.right + 3, "WM_HSCROLL 3 0"}};
    for (const Case& c : cases) {
        seen.clear();
        mouse(K::ButtonDown, 10 + c.x, 18);
        mouse(K::ButtonUp, 10 + c.x, 18);
        pump();
        EXPECT_EQ(seen, (std::vector<std::string>{c.code, "WM_HSCROLL 8 0"})) << "at x " << c.x;
    }

    // Dragging the thumb to the right end: tracking, then the final position.
    seen.clear();
    int grab = 10 + (l.thumb.left + l.thumb.right) / 2;
    ASSERT_EQ(GetScrollPos(s, SB_CTL), 3);
    mouse(K::ButtonDown, grab, 18);
    pump();  // input goes where the capture is when it arrives
    mouse(K::MouseMove, grab + 200, 18);
    pump();
    mouse(K::ButtonUp, grab + 200, 18);
    pump();
    EXPECT_EQ(seen, (std::vector<std::string>{"WM_HSCROLL 5 7", "WM_HSCROLL 4 7", "WM_HSCROLL 8 0"}));
}

// A vertical bar: arrows at the top and bottom, WM_VSCROLL, the thumb dragged down.
TEST_F(Controls, VerticalScrollBarTellsItsParentWithWmVscroll) {
    HWND s = child("scrollbar", SBS_VERT, 200, 10, 17, 150, 4);
    SetScrollRange(s, SB_CTL, 0, 20, TRUE);
    SetScrollPos(s, SB_CTL, 10, TRUE);
    // A vertical layout uses the same fields: leftArrow is the arrow at the top, rightArrow the
    // one at the bottom.
    auto l = qms::win::gdi::layoutVScroll(qms::win::gdi::Rect{0, 0, 17, 150}, 0, 20, 10);
    struct Case {
        int y;
        const char* code;
    } cases[] = {{l.leftArrow.top + 3, "WM_VSCROLL 0 0"},
                 {l.rightArrow.top + 3, "WM_VSCROLL 1 0"},
                 {l.thumb.top - 3, "WM_VSCROLL 2 0"},
                 {l.thumb.bottom + 3, "WM_VSCROLL 3 0"}};
    for (const Case& c : cases) {
        seen.clear();
        // x 208 is the middle of a bar 17 wide that starts at 200; 10 is the bar's top edge.
        mouse(K::ButtonDown, 208, 10 + c.y);
        mouse(K::ButtonUp, 208, 10 + c.y);
        pump();
        EXPECT_EQ(seen, (std::vector<std::string>{c.code, "WM_VSCROLL 8 0"})) << "at y " << c.y;
    }
    EXPECT_EQ(lastScrollBar, s);
    seen.clear();
    int grab = 10 + (l.thumb.top + l.thumb.bottom) / 2;
    mouse(K::ButtonDown, 208, grab);
    pump();
    mouse(K::MouseMove, 208, grab + 300);
    pump();
    mouse(K::ButtonUp, 208, grab + 300);
    pump();
    // Dragged 300 pixels down, far below the bar, the thumb stops at the range's maximum, 20.
    EXPECT_EQ(seen, (std::vector<std::string>{"WM_VSCROLL 5 20", "WM_VSCROLL 4 20", "WM_VSCROLL 8 0"}));
}

TEST_F(Controls, HeldArrowRepeatsOnTheClock) {
    HWND s = child("scrollbar", SBS_HORZ, 10, 10, 142, 17, 3);
    SetScrollRange(s, SB_CTL, 0, 7, TRUE);
    // Two pixels into the bar is on its left arrow. The button then stays down while the test
    // moves the host's clock by hand.
    mouse(K::ButtonDown, 12, 18);
    pump();
    EXPECT_EQ(seen.size(), 1u);
    world.host.now += 400;
    pump();
    world.host.now += 100;
    pump();
    // The press gave one message; moving the clock by 400 and then by 100 adds two repeats.
    EXPECT_EQ(seen.size(), 3u);
    mouse(K::ButtonUp, 12, 18);
    pump();
    // Long enough for further repeats if the release had left the timer running. The count of 4 is
    // one press, two repeats and the end of scroll.
    world.host.now += 1000;
    pump();
    EXPECT_EQ(seen.back(), "WM_HSCROLL 8 0");
    EXPECT_EQ(seen.size(), 4u) << "no repeat after the release";
}

TEST_F(Controls, IconStaticTakesTheIconsSize) {
    // Created with no width or height, so the 32 x 32 measured below comes from the control
    // itself.
    HWND i = child("static", SS_ICON, 5, 5, 0, 0, 108);
    RECT r;
    GetWindowRect(i, &r);
    EXPECT_EQ(r.right - r.left, 32);
    EXPECT_EQ(r.bottom - r.top, 32);
    HICON hand = LoadIcon(0, IDI_HAND);
    // STM_SETICON returns the icon it replaces: 0 the first time, the hand when the exclamation
    // mark takes its place.
    EXPECT_EQ(SendMessage(i, STM_SETICON, hand, 0), 0);
    EXPECT_EQ(SendMessage(i, STM_GETICON, 0, 0), hand);
    EXPECT_EQ(SendMessage(i, STM_SETICON, LoadIcon(0, IDI_EXCLAMATION), 0), hand);
    // Painted: the stop icon's red disc is on the screen above its white bar.
    SendMessage(i, STM_SETICON, hand, 0);
    UpdateWindow(i);
    // Column 16 is the middle of the icon and row 6 is near its top. A pixel holds red in bits 16
    // to 23 and blue in the lowest eight.
    uint32_t px = world.host.fb.row(r.top + 6)[r.left + 16];
    EXPECT_GT((px >> 16) & 0xFF, 0x80u) << std::hex << px;
    EXPECT_LT(px & 0xFF, 0x40u) << std::hex << px;
}

TEST_F(Controls, SystemMenuCloseCanBeGreyedAndRestored) {
    HWND plain = parent;
    EXPECT_EQ(GetSystemMenu(plain, FALSE), 0) << "no WS_SYSMENU, no system menu";
    HWND w = CreateWindowEx(0, kClass, "x", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 50, 50, 200, 100, 0, 0,
                            1, nullptr);
    HMENU m = GetSystemMenu(w, FALSE);
    ASSERT_TRUE(m);
    // Asking again must return the same menu, or changes made through one handle would be lost to
    // the next caller.
    EXPECT_EQ(GetSystemMenu(w, FALSE), m);
    EXPECT_FALSE(qms::win::user::systemMenuItemGrayed(w, SC_CLOSE));
    // EnableMenuItem returns the state before the call: enabled here, then both flags in the next
    // call because this one set both.
    EXPECT_EQ(EnableMenuItem(m, SC_CLOSE, MF_BYCOMMAND | MF_DISABLED | MF_GRAYED), MF_ENABLED);
    EXPECT_TRUE(qms::win::user::systemMenuItemGrayed(w, SC_CLOSE));
    EXPECT_EQ(EnableMenuItem(m, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED), MF_DISABLED | MF_GRAYED);
    // An id that is not in the menu gives -1, which differs from MF_ENABLED, whose value is 0.
    EXPECT_EQ(EnableMenuItem(m, 0x1234, MF_GRAYED), -1);
    // While Close is grey the key is consumed here, so Alt+F4 cannot close the window; once the
    // menu is restored the same call returns false.
    EXPECT_TRUE(qms::win::user::systemMenuDefault(w, WM_SYSKEYDOWN, VK_F4, 1L << 29)) << "Alt+F4 is taken";
    // TRUE puts the standard menu back and returns no handle, so `m` should not be used after
    // this.
    EXPECT_EQ(GetSystemMenu(w, TRUE), 0);
    EXPECT_FALSE(qms::win::user::systemMenuItemGrayed(w, SC_CLOSE));
    EXPECT_FALSE(qms::win::user::systemMenuDefault(w, WM_SYSKEYDOWN, VK_F4, 1L << 29));
}

// A hook is a plain function with no pointer to the fixture, so its results go through a global
// that the test clears first.
std::vector<INT> g_hookCodes;
LRESULT recordHook(INT code, WPARAM, LPARAM) {
    g_hookCodes.push_back(code);
    // Zero tells the caller that the hook did not take the message, so the box goes on to handle
    // it.
    return 0;
}

TEST_F(Controls, MessageBoxRunsItsOwnLoopAndFreesItsOwner) {
    g_hookCodes.clear();
    world.context->trace().enable("dialog");
    SetWindowsHook(WH_MSGFILTER, FARPROC(recordHook));
    InputEvent k;
    k.kind = K::KeyDown;
    k.vk = VK_RETURN;
    // Both key events are queued before the call, because MessageBox does not return until its own
    // loop has read an answer.
    world.host.input.push_back(k);
    k.kind = K::KeyUp;
    world.host.input.push_back(k);
    INT r = MessageBox(parent, "Bad", "Title", MB_OK | MB_ICONHAND);
    EXPECT_EQ(r, IDOK);
    EXPECT_TRUE(IsWindowEnabled(parent));
    EXPECT_NE(world.traceText.find("MessageBox \"Bad\" caption \"Title\" type 0x0010"), std::string::npos);
    // Without this the loop below would also pass if the hook had never been called.
    ASSERT_FALSE(g_hookCodes.empty());
    for (INT c : g_hookCodes) EXPECT_EQ(c, MSGF_MESSAGEBOX);
    EXPECT_EQ(qms::win::user::state().zorder.size(), 1u) << "the box is gone";
}

HWND g_probeOwner = 0;
bool g_probeSawDisabled = false;
LRESULT probeHook(INT, WPARAM, LPARAM lp) {
    auto* m = static_cast<MSG*>(LParamToPtr(lp));
    // The owner's state is sampled on the button press, while the box is still up; after
    // MessageBox returns the owner is enabled again and there is nothing to see.
    if (m && m->message == WM_LBUTTONDOWN) g_probeSawDisabled = !IsWindowEnabled(g_probeOwner);
    return 0;
}

TEST_F(Controls, MessageBoxDisablesItsOwnerWhileUp) {
    // The click reaches the box's OK button; the owner is disabled meanwhile.
    g_probeOwner = parent;
    // Starts as false, so the test fails if the hook never sees the press.
    g_probeSawDisabled = false;
    SetWindowsHook(WH_MSGFILTER, FARPROC(probeHook));
    auto font = qms::win::gdi::systemFont();
    ASSERT_TRUE(font);
    auto l = qms::win::gdi::layoutMessageBox(*font, "Text", false, 1, "Cap", 640);
    auto sz = qms::win::gdi::dialogWindowSize(l.client, true);
    // Centres the box on a 640 x 480 screen, the size a TestWorld has by default. A click computed
    // for another size would miss the button and leave MessageBox waiting.
    int x = (640 - sz.cx) / 2, y = (480 - sz.cy) / 2;
    auto client = qms::win::gdi::dialogClientRect(qms::win::gdi::rectXYWH(x, y, sz.cx, sz.cy), true);
    // Button positions are relative to the client area, so its origin is added to get the screen
    // point at the button's middle.
    int bx = client.left + (l.buttons[0].left + l.buttons[0].right) / 2;
    int by = client.top + (l.buttons[0].top + l.buttons[0].bottom) / 2;
    mouse(K::ButtonDown, bx, by);
    mouse(K::ButtonUp, bx, by);
    EXPECT_EQ(MessageBox(parent, "Text", "Cap", MB_OK), IDOK);
    EXPECT_TRUE(g_probeSawDisabled);
    EXPECT_TRUE(IsWindowEnabled(parent));
}

}  // namespace
