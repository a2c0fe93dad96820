// SPDX-License-Identifier: GPL-3.0-or-later
// Host input made into window messages: the input queue, its routing to
// the focus, the capture or the window under the pointer, the key state,
// and the characters that TranslateMessage makes of a key press.
#include <optional>

#include "host/keys.h"
#include "win/kernel/cp932.h"
#include "win/user/control_procs.h"
#include "win/user/user.h"

using namespace qms;
using namespace qms::win;
using namespace qms::win::user;

namespace qms::win::user {

// Host input carries key and command codes as the host declares them; they
// reach the application as this layer's VK_ and SC_ values unchanged.
static_assert(host::keys::Back == VK_BACK && host::keys::Tab == VK_TAB && host::keys::Return == VK_RETURN &&
              host::keys::Shift == VK_SHIFT && host::keys::Control == VK_CONTROL && host::keys::Menu == VK_MENU &&
              host::keys::Escape == VK_ESCAPE && host::keys::Space == VK_SPACE && host::keys::Prior == VK_PRIOR &&
              host::keys::Next == VK_NEXT && host::keys::End == VK_END && host::keys::Home == VK_HOME &&
              host::keys::Left == VK_LEFT && host::keys::Up == VK_UP && host::keys::Right == VK_RIGHT &&
              host::keys::Down == VK_DOWN && host::keys::Delete == VK_DELETE && host::keys::F1 == VK_F1 &&
              host::keys::F12 == VK_F12);
static_assert(host::keys::NextWindow == SC_NEXTWINDOW && host::keys::PrevWindow == SC_PREVWINDOW &&
              host::keys::Close == SC_CLOSE && host::keys::TaskList == SC_TASKLIST &&
              host::keys::ScreenSave == SC_SCREENSAVE && host::keys::HotKey == SC_HOTKEY);

namespace {

// Raw input waits in the input queue without a window; it goes to its
// window only when the program reads it, as the system queue does, so that a
// dialog opened in between takes what comes after it.
void queueMouse(UINT msg, int x, int y) {
    auto& s = state();
    WPARAM keys = 0;
    if (s.buttonDown[0]) keys |= MK_LBUTTON;
    if (s.buttonDown[1]) keys |= MK_RBUTTON;
    if (s.buttonDown[2]) keys |= MK_MBUTTON;
    if (s.shiftDown) keys |= MK_SHIFT;
    if (s.ctrlDown) keys |= MK_CONTROL;
    MSG m = makeMsg(0, msg, keys, 0);
    m.pt = POINT{INT(x), INT(y)};
    s.input.push_back(m);
}

void queueKey(bool down, int vk) {
    auto& s = state();
    bool sys = s.altDown || vk == VK_F10;
    if (vk == VK_MENU) sys = true;
    UINT msg = down ? (sys && !s.ctrlDown ? WM_SYSKEYDOWN : WM_KEYDOWN)
                    : (sys && !s.ctrlDown ? WM_SYSKEYUP : WM_KEYUP);
    LPARAM lp = 1;
    if (s.altDown) lp |= (1L << 29);
    if (!down) lp |= (1L << 30) | LPARAM(1UL << 31);
    s.input.push_back(makeMsg(0, msg, WPARAM(vk), lp));
}

bool isMouseMessage(UINT msg) { return msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONDBLCLK; }

bool isButtonPress(UINT msg) {
    return msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN || msg == WM_LBUTTONDBLCLK ||
           msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDBLCLK;
}

// Gives a raw input message its window; false when no window takes it.
// `act`: the message is being removed, so a press may activate its window.
bool routeInput(MSG& m, bool act) {
    auto& s = state();
    if (!isMouseMessage(m.message)) {
        // Keys and characters: the focus, else the active window.
        HWND target = s.focus ? s.focus : s.active;
        if (!target || !find(target)) return false;
        m.hwnd = target;
        // Keys and characters that reach a password field are never written
        // down, not even as a line each.
        if (act && !isPasswordField(target)) {
            bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
            if (m.message == WM_CHAR)
                ctx().trace().printf("input", "char 0x%02X", m.wParam);
            else
                ctx().trace().printf("input", "key%s 0x%02X%s", down ? "down" : "up", m.wParam,
                                     (m.lParam & (1L << 29)) ? " alt" : "");
        }
        return true;
    }
    if (s.capture && !find(s.capture)) s.capture = 0;
    HWND target = s.capture ? s.capture : windowFromPoint(m.pt.x, m.pt.y);
    if (!target) return false;
    // A disabled window (or one under a modal dialog) takes no mouse input.
    for (HWND w = target; w && !s.capture;) {
        if (!IsWindowEnabled(w)) {
            if (act && isButtonPress(m.message)) MessageBeep(0);
            return false;
        }
        Window* ww = find(w);
        w = ww && isChild(*ww) ? ww->parent : HWND(0);
    }
    // A double click counts as one only for classes that ask for it.
    Window* tw = find(target);
    if ((m.message == WM_LBUTTONDBLCLK || m.message == WM_RBUTTONDBLCLK || m.message == WM_MBUTTONDBLCLK) &&
        !(tw->cls && (tw->cls->wc.style & CS_DBLCLKS)))
        m.message = UINT(m.message - 2);
    // A press on a window of an inactive top-level window activates it first.
    if (act && isButtonPress(m.message)) {
        HWND top = topLevelOf(target);
        if (top && top != s.active) {
            LRESULT r = SendMessage(target, WM_MOUSEACTIVATE, top, MAKELPARAM(HTCLIENT, m.message));
            if (r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT) SetActiveWindow(top);
            if (r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT) return false;  // the press is eaten
            if (!find(target)) return false;
        }
    }
    POINT pt = m.pt;
    ScreenToClient(target, &pt);
    m.hwnd = target;
    m.lParam = MAKELPARAM(pt.x, pt.y);
    return true;
}

int buttonIndex(host::Button b) {
    switch (b) {
        case host::Button::Left: return 0;
        case host::Button::Right: return 1;
        default: return 2;
    }
}

// Another application takes the activation; the window may refuse it.
void deactivateForHost() {
    auto& s = state();
    auto& tr = ctx().trace();
    tr.printf("input", "deactivate");
    if (!s.active) return;
    HWND old = s.active;
    if (!SendMessage(old, WM_NCACTIVATE, FALSE, 0)) {
        tr.printf("win", "deactivation refused by %s", describe(old).c_str());
        return;
    }
    if (!find(old)) return;
    SendMessage(old, WM_ACTIVATE, WA_INACTIVE, 0);
    std::vector<HWND> tops = s.zorder;
    for (HWND h : tops)
        if (find(h)) SendMessage(h, WM_ACTIVATEAPP, FALSE, 0);
    if (s.focus) {
        HWND f = s.focus;
        s.focus = 0;
        SendMessage(f, WM_KILLFOCUS, 0, 0);
    }
    s.active = 0;
}

// The characters of the user's layout, from the host. Typed by a key press
// they wait for TranslateMessage of that key; others (an input method's, a
// script's) go to the focus as they are. Typed with Alt they are menu
// characters (mnemonics, Alt+Space).
void takeText(const host::InputEvent& e) {
    auto& s = state();
    std::string bytes = cp932::fromUtf8(e.text);
    if (s.textFollowsKey && !s.keyTexts.empty()) {
        s.keyTexts.back().bytes += bytes;  // traced with its key
        s.keyTexts.back().alt = e.alt;
        return;
    }
    UINT msg = e.alt ? WM_SYSCHAR : WM_CHAR;
    LPARAM lp = e.alt ? LPARAM(1) | (1L << 29) : LPARAM(1);
    for (unsigned char c : bytes) s.input.push_back(makeMsg(0, msg, WPARAM(c), lp));
}

void takeHostEvent(const host::InputEvent& e) {
    auto& s = state();
    auto& tr = ctx().trace();
    using K = host::InputEvent::Kind;
    // Another thread's work is ready: no input, so the key-text pairing
    // stays as it was.
    if (e.kind == K::Wake) return releaseWaking();
    bool followsKey = s.textFollowsKey;
    s.textFollowsKey = e.kind == K::KeyDown;
    if (e.kind == K::Text) s.textFollowsKey = followsKey;
    switch (e.kind) {
        case K::MouseMove:
            tr.printf("input", "move %d %d", e.x, e.y);
            queueMouse(WM_MOUSEMOVE, e.x, e.y);
            break;
        case K::ButtonDown: {
            int i = buttonIndex(e.button);
            tr.printf("input", "%s %d %d %d", e.dblclick ? "dblclick" : "down", e.x, e.y, i);
            s.buttonDown[i] = true;
            static const UINT down[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
            static const UINT dblm[3] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
            queueMouse(e.dblclick ? dblm[i] : down[i], e.x, e.y);
            break;
        }
        case K::ButtonUp: {
            int i = buttonIndex(e.button);
            tr.printf("input", "up %d %d %d", e.x, e.y, i);
            s.buttonDown[i] = false;
            static const UINT up[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
            queueMouse(up[i], e.x, e.y);
            break;
        }
        case K::KeyDown:
        case K::KeyUp: {
            bool down = e.kind == K::KeyDown;
            s.altDown = e.alt || (e.vk == VK_MENU && down);
            s.shiftDown = e.shift || (e.vk == VK_SHIFT && down);
            s.ctrlDown = e.ctrl || (e.vk == VK_CONTROL && down);
            queueKey(down, e.vk);
            if (down) s.keyTexts.emplace_back();
            break;
        }
        case K::Text: takeText(e); break;
        case K::Deactivate: deactivateForHost(); break;
        case K::SysCommand:
            tr.printf("input", "syscommand 0x%04X", e.syscmd);
            if (s.active) s.posted.push_back(makeMsg(s.active, WM_SYSCOMMAND, e.syscmd, 0));
            break;
        case K::Shutdown:
            tr.printf("host", "shutdown on signal %d", e.signal);
            endRun(128 + e.signal);
            break;
        case K::ScriptEnd:
            tr.printf("host", "script ended while the program runs");
            endRun(124);
            break;
        case K::Abort: endRun(e.status); break;
        case K::Wake: break;
    }
}

}  // namespace

bool takeInput(LPMSG out, HWND hwnd, UINT first, UINT last, bool remove) {
    auto& s = state();
    while (!s.input.empty()) {
        MSG m = s.input.front();
        bool keyPress = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
        if (!routeInput(m, remove)) {
            s.input.pop_front();  // no window takes it
            if (keyPress && !s.keyTexts.empty()) s.keyTexts.pop_front();
            continue;
        }
        if (!inFilter(m, hwnd, first, last)) break;
        if (remove) {
            s.input.pop_front();
            if (keyPress && !s.keyTexts.empty()) {
                s.translating = std::move(s.keyTexts.front());
                s.translating->key = m;
                s.keyTexts.pop_front();
            }
            // The cursor shape is settled before the mouse message is handled.
            if (isMouseMessage(m.message)) SendMessage(m.hwnd, WM_SETCURSOR, m.hwnd, MAKELPARAM(HTCLIENT, m.message));
        }
        *out = m;
        return true;
    }
    return false;
}

void pumpHostInput(bool wait, std::optional<uint32_t> deadline) {
    auto& h = ctx().host();
    auto& s = state();
    // Once the run is ending nothing more is taken: the host goes on
    // reporting the end (a signal stays pending), and the first report is
    // the one that ends the run.
    if (wait && !s.ending) {
        if (auto e = h.waitEvent(deadline)) takeHostEvent(*e);
    }
    while (!s.ending)
        if (auto e = h.pollEvent())
            takeHostEvent(*e);
        else
            break;
}

void endRun(int exitCode) {
    auto& s = state();
    if (s.ending) return;
    s.ending = INT(exitCode);
    s.closing = true;
    ctx().trace().printf("host", "ending the run with status %d", exitCode);
}

}  // namespace qms::win::user

BOOL TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    // Printable characters are the host's text for this key press (the
    // user's keyboard layout), never made up from the key code.
    auto& s = state();
    if (s.translating && s.translating->key.hwnd == msg->hwnd && s.translating->key.message == msg->message &&
        s.translating->key.wParam == msg->wParam && s.translating->key.time == msg->time) {
        KeyText t = std::move(*s.translating);
        s.translating.reset();
        if (!t.bytes.empty()) {
            MSG m = *msg;
            m.message = t.alt ? WM_SYSCHAR : WM_CHAR;
            for (auto it = t.bytes.rbegin(); it != t.bytes.rend(); ++it) {
                m.wParam = WPARAM(static_cast<unsigned char>(*it));
                s.posted.push_front(m);
            }
            return TRUE;
        }
    }
    // Only keys whose character is a control code, the same on every layout,
    // make one of their own.
    int vk = msg->wParam;
    int ch = 0;
    if (vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_TAB || vk == VK_BACK)
        ch = vk;
    else if (s.ctrlDown && !s.altDown && vk >= 'A' && vk <= 'Z')
        ch = vk - 'A' + 1;
    if (!ch) return FALSE;
    UINT out = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    MSG m = *msg;
    m.message = out;
    m.wParam = WPARAM(ch);
    s.posted.push_front(m);
    return TRUE;
}
