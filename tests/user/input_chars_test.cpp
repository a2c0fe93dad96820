// SPDX-License-Identifier: GPL-3.0-or-later
// Characters: the host's text for a key press becomes the character messages
// of that key's window when the key is translated, whatever the key code;
// text typed with Alt gives menu characters; text without a key press goes
// to the focus; the input method's state never holds text back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/recorder.h"
#include "win/user/user.h"

namespace {

using qms::host::InputEvent;
using K = qms::host::InputEvent::Kind;

using namespace qms::test::sequence;

struct Chars : qms::test::Recorder {
    HWND a = 0, b = 0;

    void SetUp() override {
        a = window(0, 0, 300, 300);
        b = window(320, 0, 300, 300);
        SetFocus(a);
    }
    // A key press as a display gives it: the key, the layout's text, the release.
    void press(int vk, const std::string& text, bool alt = false) {
        queueKey(K::KeyDown, vk, "", alt);
        if (!text.empty()) queueKey(K::Text, 0, text, alt);
        queueKey(K::KeyUp, vk, "", alt);
    }
    // The program's loop; the first key press moves the focus to `b`.
    void pump(bool moveFocus = false) {
        Recorder::pump(true, [&](const MSG& m) {
            if (moveFocus && m.message == WM_KEYDOWN) {
                SetFocus(b);
                moveFocus = false;
            }
        });
    }
    // The keys and characters every window received since the last call.
    std::vector<Msg> taken() {
        std::vector<Msg> got = log.of(0, {WM_KEYDOWN, WM_SYSKEYDOWN, WM_CHAR, WM_SYSCHAR});
        log.clear();
        return got;
    }
    // A key or character posted to `h`.
    static Msg got(HWND h, UINT msg, int ch) { return Msg{msg, posted | wparam, WPARAM(ch), 0, h}; }
};

TEST_F(Chars, EachKeyGivesTheLayoutsCharacterNotOneMadeFromItsCode) {
    struct Row {
        int vk;
        const char* text;  // what the layout typed
        int ch;            // the character message's byte (code page 932)
    };
    const Row rows[] = {
        {0xBE, ".", '.'},   // VK_OEM_PERIOD
        {0xBD, "-", '-'},   // VK_OEM_MINUS
        {'2', "@", '@'},    // Shift+2 on a US layout
        {'Q', "@", '@'},    // AltGr+Q on a German one
        {'Z', "y", 'y'},    // the Z key of a German layout
        {0xFF, "ｱ", 0xB1},  // a half-width katakana key
    };
    for (const Row& r : rows) {
        press(r.vk, r.text);
        pump();
        EXPECT_TRUE(sameSequence(taken(), {got(a, WM_KEYDOWN, r.vk), got(a, WM_CHAR, r.ch)})) << r.text;
    }
    // A key without text (the host typed nothing) gives no character.
    press('A', "");
    pump();
    EXPECT_TRUE(sameSequence(taken(), {got(a, WM_KEYDOWN, 'A')}));
}

TEST_F(Chars, CharactersGoToTheKeysWindowEvenWhenTheFocusMovesOnTheKey) {
    press(VK_SPACE, " ");
    press('X', "x");
    pump(true);
    EXPECT_TRUE(sameSequence(taken(), {got(a, WM_KEYDOWN, VK_SPACE), got(a, WM_CHAR, ' '), got(b, WM_KEYDOWN, 'X'),
                                       got(b, WM_CHAR, 'x')}));
}

TEST_F(Chars, AltTextIsAMenuCharacterAndControlKeysKeepTheirCodes) {
    press('R', "r", true);
    press(VK_RETURN, "");
    for (K kind : {K::KeyDown, K::KeyUp}) {  // Ctrl+C: no text from the host
        InputEvent e;
        e.kind = kind;
        e.vk = 'C';
        e.ctrl = true;
        queue(e);
    }
    pump();
    EXPECT_TRUE(
        sameSequence(taken(), {got(a, WM_SYSKEYDOWN, 'R'), got(a, WM_SYSCHAR, 'r'), got(a, WM_KEYDOWN, VK_RETURN),
                               got(a, WM_CHAR, 0x0D), got(a, WM_KEYDOWN, 'C'), got(a, WM_CHAR, 0x03)}));
}

TEST_F(Chars, TextWithoutAKeyGoesToTheFocusWithTheInputMethodOnOrOff) {
    for (BOOL ime : {FALSE, TRUE}) {
        taken();
        WINNLSEnableIME(0, ime);
        queueKey(K::Text, 0, "a.");
        pump();
        EXPECT_TRUE(sameSequence(taken(), {got(a, WM_CHAR, 'a'), got(a, WM_CHAR, '.')})) << "input method " << ime;
    }
}

TEST(Windows, AWindowThatTheHostCannotShowIsNotMade) {
    qms::test::TestWorld world;
    world.context->trace().enable("win");
    world.host.startWorks = false;
    qms::test::Recorder::registerClass();
    EXPECT_EQ(CreateWindowEx(WS_EX_TOPMOST, qms::test::Recorder::kClass, "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, 0,
                             0, 0, nullptr),
              HWND(0));
    EXPECT_NE(world.traceText.find("the screen cannot be shown"), std::string::npos);
    // Once the screen can be shown, the next window is made.
    world.host.startWorks = true;
    EXPECT_NE(CreateWindowEx(WS_EX_TOPMOST, qms::test::Recorder::kClass, "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, 0,
                             0, 0, nullptr),
              HWND(0));
}

}  // namespace
