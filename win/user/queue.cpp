// The message queue and loop: send, post, get, timers, scheduled messages,
// host input turned into window messages, and the message-filter hooks.
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <unordered_map>

#include "host/keys.h"
#include "host/ticks.h"
#include "win/kernel/cp932.h"
#include "win/screen.h"
#include "win/user/control_procs.h"
#include "win/user/run_end.h"
#include "win/user/schedule.h"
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

// Each pointer keeps one selector for the context's life; selectors count
// up from 0x7F000000 and wrap within 0x7F000000-0x7FFFFFFF.
struct SelectorTable {
    std::unordered_map<const void*, LPARAM> bySelector;
    std::unordered_map<LPARAM, const void*> byValue;
    uint32_t next = 0;
};

bool inFilter(const MSG& m, HWND hwnd, UINT first, UINT last) {
    if (hwnd && m.hwnd != hwnd) {
        Window* w = find(m.hwnd);
        // A filter window takes its children's messages too.
        bool child = false;
        while (w && isChild(*w)) {
            if (w->parent == hwnd) {
                child = true;
                break;
            }
            w = find(w->parent);
        }
        if (!child) return false;
    }
    if (first == 0 && last == 0) return true;
    return m.message >= first && m.message <= last;
}

DWORD now() { return ctx().host().ticks(); }

MSG makeMsg(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    MSG m{};
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wp;
    m.lParam = lp;
    m.time = now();
    int x = 0, y = 0;
    ctx().host().cursorPos(x, y);
    m.pt = POINT{INT(x), INT(y)};
    return m;
}

bool shouldTraceMsg(UINT msg) { return ctx().trace().enabled("msg"); }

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
    UINT msg = down ? (sys && !s.ctrlDown ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys && !s.ctrlDown ? WM_SYSKEYUP : WM_KEYUP);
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

void takeHostEvent(const host::InputEvent& e) {
    auto& s = state();
    auto& tr = ctx().trace();
    using K = host::InputEvent::Kind;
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
        case K::Text: {
            // The characters of the user's layout, from the host. Typed by a
            // key press they wait for TranslateMessage of that key; others
            // (an input method's, a script's) go to the focus as they are.
            // Typed with Alt they are menu characters (mnemonics, Alt+Space).
            std::string bytes = cp932::fromUtf8(e.text);
            if (s.textFollowsKey && !s.keyTexts.empty()) {
                s.keyTexts.back().bytes += bytes;  // traced with its key
                s.keyTexts.back().alt = e.alt;
                return;
            }
            UINT msg = e.alt ? WM_SYSCHAR : WM_CHAR;
            LPARAM lp = e.alt ? LPARAM(1) | (1L << 29) : LPARAM(1);
            for (unsigned char c : bytes) s.input.push_back(makeMsg(0, msg, WPARAM(c), lp));
            break;
        }
        case K::Deactivate: {
            tr.printf("input", "deactivate");
            if (!s.active) break;
            HWND old = s.active;
            // The window may refuse to lose the activation.
            if (!SendMessage(old, WM_NCACTIVATE, FALSE, 0)) {
                tr.printf("win", "deactivation refused by %s", describe(old).c_str());
                break;
            }
            if (!find(old)) break;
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
            break;
        }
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
        case K::Abort:
            endRun(e.status);
            break;
    }
}

std::optional<uint32_t> nextDeadline() {
    auto& s = state();
    std::optional<uint32_t> d;
    for (auto& t : s.timers) d = d ? host::earlierTick(*d, t.due) : t.due;
    for (auto& m : s.scheduled) d = d ? host::earlierTick(*d, m.due) : m.due;
    return d;
}

void moveDueScheduled() {
    auto& s = state();
    uint32_t t = now();
    // In order of their due times, counted from now (the count wraps).
    std::stable_sort(s.scheduled.begin(), s.scheduled.end(), [t](const Scheduled& a, const Scheduled& b) {
        return int32_t(a.due - t) < int32_t(b.due - t);
    });
    while (!s.scheduled.empty() && host::tickReached(t, s.scheduled.front().due)) {
        MSG m = s.scheduled.front().msg;
        m.time = t;
        s.scheduled.erase(s.scheduled.begin());
        s.posted.push_back(m);
    }
}

bool takeFrom(std::deque<MSG>& q, LPMSG out, HWND hwnd, UINT first, UINT last, bool remove) {
    for (auto it = q.begin(); it != q.end(); ++it) {
        if (!inFilter(*it, hwnd, first, last)) continue;
        *out = *it;
        if (remove) q.erase(it);
        return true;
    }
    return false;
}

HWND findPaintable(HWND hwnd) {
    Window* w = find(hwnd);
    if (!w || !(w->style & WS_VISIBLE)) return 0;
    if (w->invalid) return hwnd;
    for (HWND c : w->children)
        if (HWND p = findPaintable(c)) return p;
    return 0;
}

// One pass over the sources of messages; false when nothing is there now.
bool peekOnce(LPMSG msg, HWND hwnd, UINT first, UINT last, bool remove) {
    auto& s = state();
    moveDueScheduled();
    // Once the host has ended the run the quit message comes first and is
    // always there, with the run's status, so that every loop unwinds.
    auto takeQuit = [&] {
        *msg = makeMsg(0, WM_QUIT, WPARAM(s.ending ? *s.ending : *s.quit), 0);
        if (remove) s.quit.reset();
        return true;
    };
    if (s.ending) return takeQuit();
    if (takeFrom(s.posted, msg, hwnd, first, last, remove)) return true;
    if (s.quit) return takeQuit();
    pumpHostInput(false, std::nullopt);
    if (s.ending) return takeQuit();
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
        *msg = m;
        return true;
    }
    if (first == 0 || (WM_PAINT >= first && WM_PAINT <= last)) {
        for (HWND top : s.zorder) {
            if (HWND p = findPaintable(top); p && inFilter(makeMsg(p, WM_PAINT, 0, 0), hwnd, 0, 0)) {
                *msg = makeMsg(p, WM_PAINT, 0, 0);
                return true;
            }
        }
    }
    if (first == 0 || (WM_TIMER >= first && WM_TIMER <= last)) {
        uint32_t t = now();
        for (auto& tm : s.timers) {
            if (!host::tickReached(t, tm.due)) continue;
            MSG m = makeMsg(tm.hwnd, WM_TIMER, WPARAM(tm.id), 0);
            if (!inFilter(m, hwnd, first, last)) continue;
            if (remove) tm.due = t + tm.interval;
            *msg = m;
            return true;
        }
    }
    return false;
}

}  // namespace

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

std::optional<int> endTask() {
    // As when a task ends in Windows: what the program left is destroyed now,
    // with nothing of the program's on the stack, so that every clean-up runs
    // once and in order (a run that ended inside a window's creation finishes
    // that creation first).
    auto& s = state();
    s.closing = true;
    destroyAllWindows();
    return s.ending;
}

void runModalLoop(INT filterCode, const std::function<bool()>& done, const std::function<bool(MSG&)>& handle) {
    while (!done()) {
        MSG m;
        if (!GetMessage(&m, 0, 0, 0)) {
            PostQuitMessage(INT(m.wParam));
            return;
        }
        if (callMsgFilter(m, filterCode) || handle(m)) continue;
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

bool callMsgFilter(MSG& msg, INT code) {
    auto& s = state();
    if (s.msgFilterHooks.empty()) return false;
    HOOKPROC hook = reinterpret_cast<HOOKPROC>(s.msgFilterHooks.front());
    std::optional<Trace::Hush> hush;
    if (isPasswordFieldInput(msg)) hush.emplace(ctx().trace());
    ctx().trace().printf("hook", "WH_MSGFILTER code %d msg %s hwnd %s", code, messageName(msg.message).c_str(),
                         describe(msg.hwnd).c_str());
    LRESULT r = hook(code, 0, PtrToLParam(&msg));
    if (r) ctx().trace().printf("hook", "consumed %s", messageName(msg.message).c_str());
    return r != 0;
}

void PostMessageAt(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, uint32_t due) {
    CancelScheduled(hwnd, msg);
    Scheduled sc;
    sc.msg = makeMsg(hwnd, msg, wParam, lParam);
    sc.due = due;
    state().scheduled.push_back(sc);
}

void CancelScheduled(HWND hwnd, UINT msg) {
    auto& v = state().scheduled;
    v.erase(std::remove_if(v.begin(), v.end(), [&](const Scheduled& s) { return s.msg.hwnd == hwnd && s.msg.message == msg; }),
            v.end());
}

std::string messageName(UINT msg) {
    static const std::unordered_map<UINT, const char*> names = {
        {WM_NULL, "WM_NULL"}, {WM_CREATE, "WM_CREATE"}, {WM_DESTROY, "WM_DESTROY"}, {WM_MOVE, "WM_MOVE"},
        {WM_SIZE, "WM_SIZE"}, {WM_ACTIVATE, "WM_ACTIVATE"}, {WM_SETFOCUS, "WM_SETFOCUS"},
        {WM_KILLFOCUS, "WM_KILLFOCUS"}, {WM_ENABLE, "WM_ENABLE"}, {WM_SETTEXT, "WM_SETTEXT"},
        {WM_GETTEXT, "WM_GETTEXT"}, {WM_GETTEXTLENGTH, "WM_GETTEXTLENGTH"}, {WM_PAINT, "WM_PAINT"},
        {WM_CLOSE, "WM_CLOSE"}, {WM_QUIT, "WM_QUIT"}, {WM_ERASEBKGND, "WM_ERASEBKGND"},
        {WM_SHOWWINDOW, "WM_SHOWWINDOW"}, {WM_ACTIVATEAPP, "WM_ACTIVATEAPP"}, {WM_SETCURSOR, "WM_SETCURSOR"},
        {WM_NEXTDLGCTL, "WM_NEXTDLGCTL"}, {WM_SETFONT, "WM_SETFONT"}, {WM_NCCREATE, "WM_NCCREATE"},
        {WM_NCDESTROY, "WM_NCDESTROY"}, {WM_NCPAINT, "WM_NCPAINT"}, {WM_NCACTIVATE, "WM_NCACTIVATE"},
        {WM_GETDLGCODE, "WM_GETDLGCODE"}, {WM_KEYDOWN, "WM_KEYDOWN"}, {WM_KEYUP, "WM_KEYUP"},
        {WM_CHAR, "WM_CHAR"}, {WM_SYSKEYDOWN, "WM_SYSKEYDOWN"}, {WM_SYSKEYUP, "WM_SYSKEYUP"},
        {WM_SYSCHAR, "WM_SYSCHAR"}, {WM_INITDIALOG, "WM_INITDIALOG"}, {WM_COMMAND, "WM_COMMAND"},
        {WM_SYSCOMMAND, "WM_SYSCOMMAND"}, {WM_TIMER, "WM_TIMER"}, {WM_HSCROLL, "WM_HSCROLL"},
        {WM_MOUSEMOVE, "WM_MOUSEMOVE"}, {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"}, {WM_LBUTTONUP, "WM_LBUTTONUP"},
        {WM_LBUTTONDBLCLK, "WM_LBUTTONDBLCLK"}, {WM_RBUTTONDOWN, "WM_RBUTTONDOWN"},
        {WM_RBUTTONUP, "WM_RBUTTONUP"}, {WM_RBUTTONDBLCLK, "WM_RBUTTONDBLCLK"},
        {WM_MBUTTONDOWN, "WM_MBUTTONDOWN"}, {WM_MBUTTONUP, "WM_MBUTTONUP"},
        {WM_MBUTTONDBLCLK, "WM_MBUTTONDBLCLK"}, {MM_MCINOTIFY, "MM_MCINOTIFY"}, {WM_CTLCOLOR, "WM_CTLCOLOR"},
        {WM_MOUSEACTIVATE, "WM_MOUSEACTIVATE"}, {WM_NCHITTEST, "WM_NCHITTEST"}};
    auto it = names.find(msg);
    if (it != names.end()) return it->second;
    char buf[16];
    snprintf(buf, sizeof buf, "0x%04X", msg);
    return buf;
}

}  // namespace qms::win::user

LPARAM PtrToLParam(const void* p) {
    if (!p) return 0;
    auto& t = ctx().state<SelectorTable>();
    auto it = t.bySelector.find(p);
    if (it != t.bySelector.end()) return it->second;
    LPARAM v = LPARAM(0x7F000000u | (t.next++ & 0x00FFFFFFu));
    if (auto old = t.byValue.find(v); old != t.byValue.end()) t.bySelector.erase(old->second);
    t.bySelector[p] = v;
    t.byValue[v] = p;
    return v;
}

void* LParamToPtr(LPARAM lp) {
    if (!lp) return nullptr;
    auto& t = ctx().state<SelectorTable>();
    auto it = t.byValue.find(lp);
    return it == t.byValue.end() ? nullptr : const_cast<void*>(it->second);
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = find(hwnd);
    if (!w || !w->proc) return 0;
    if (shouldTraceMsg(msg)) {
        // A pointer shows as "ptr", not as its number: pointers are numbered
        // by first use, so a number would tell which code paths ran before,
        // inside a password field too (a first Backspace, the text limit).
        char lp[16] = "ptr";
        if (!LParamToPtr(lParam)) snprintf(lp, sizeof lp, "0x%08lX", (unsigned long)(DWORD)lParam);
        ctx().trace().printf("msg", "send %s %s 0x%04X %s", describe(hwnd).c_str(), messageName(msg).c_str(), wParam,
                             lp);
    }
    return w->proc(hwnd, msg, wParam, lParam);
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hwnd && !find(hwnd)) return FALSE;
    state().posted.push_back(makeMsg(hwnd, msg, wParam, lParam));
    return TRUE;
}

void PostQuitMessage(INT exitCode) {
    ctx().trace().printf("win", "PostQuitMessage %d", exitCode);
    state().quit = exitCode;
}

BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT remove) {
    return peekOnce(msg, hwnd, first, last, remove & PM_REMOVE) ? TRUE : FALSE;
}

BOOL GetMessage(LPMSG msg, HWND hwnd, UINT first, UINT last) {
    for (;;) {
        if (peekOnce(msg, hwnd, first, last, true)) return msg->message == WM_QUIT ? FALSE : TRUE;
        // Idle: show what was drawn, then wait for input or the next due time.
        reportTopLevels();
        if (ScreenDirt d = takeScreenDirt(); d.whole)
            ctx().host().present();
        else if (d.any)
            ctx().host().presentArea(d.left, d.top, d.right, d.bottom);
        pumpHostInput(true, nextDeadline());
    }
}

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

LONG DispatchMessage(const MSG* msg) {
    if (!msg) return 0;
    if (msg->message == WM_TIMER) {
        for (auto& t : state().timers)
            if (t.hwnd == msg->hwnd && t.id == msg->wParam && t.proc) {
                ctx().trace().printf("timer", "fire %s id %u", describe(t.hwnd).c_str(), t.id);
                reinterpret_cast<void (*)(HWND, UINT, UINT, DWORD)>(t.proc)(t.hwnd, WM_TIMER, t.id, msg->time);
                return 0;
            }
        ctx().trace().printf("timer", "WM_TIMER %s id %u", describe(msg->hwnd).c_str(), msg->wParam);
    }
    if (msg->message == WM_PAINT) {
        Window* w = find(msg->hwnd);
        if (!w) return 0;
        LONG r = SendMessage(msg->hwnd, WM_PAINT, 0, 0);
        // A window that did not validate itself would be painted forever.
        if ((w = find(msg->hwnd)) && w->invalid) ValidateRect(msg->hwnd, nullptr);
        return r;
    }
    if (!find(msg->hwnd)) return 0;
    return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

UINT RegisterWindowMessage(LPCSTR name) {
    if (!name || !*name) return 0;
    auto& s = state();
    std::string key = name;
    cp932::upperInPlace(key.data());
    auto it = s.registeredMessages.find(key);
    UINT id;
    if (it != s.registeredMessages.end()) {
        id = it->second;
    } else {
        if (s.nextRegistered == 0) return 0;  // the range 0xC000-0xFFFF is used up
        id = s.nextRegistered++;
        s.registeredMessages.emplace(key, id);
    }
    ctx().trace().printf("win", "RegisterWindowMessage \"%s\" = 0x%04X", cp932::toUtf8(name).c_str(), id);
    return id;
}

UINT SetTimer(HWND hwnd, UINT id, UINT elapse, FARPROC proc) {
    auto& s = state();
    if (hwnd && !find(hwnd)) return 0;
    ctx().trace().printf("timer", "SetTimer %s id %u %u ms", describe(hwnd).c_str(), id, elapse);
    if (elapse == 0) elapse = 1;  // a timer is never due again at the same tick
    uint32_t due = now() + elapse;
    for (auto& t : s.timers)
        if (t.hwnd == hwnd && t.id == id) {
            t.interval = elapse;
            t.due = due;
            t.proc = proc;
            return id ? id : 1;
        }
    s.timers.push_back(Timer{hwnd, id, elapse, due, proc});
    return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT id) {
    auto& s = state();
    auto it = std::find_if(s.timers.begin(), s.timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    ctx().trace().printf("timer", "KillTimer %s id %u%s", describe(hwnd).c_str(), id, it == s.timers.end() ? " (none)" : "");
    if (it == s.timers.end()) return FALSE;
    s.timers.erase(it);
    // A WM_TIMER already taken from the queue is not recalled; none waits.
    return TRUE;
}

FARPROC SetWindowsHook(INT kind, FARPROC proc) {
    if (kind != WH_MSGFILTER || !proc) return nullptr;
    auto& s = state();
    FARPROC previous = s.msgFilterHooks.empty() ? nullptr : s.msgFilterHooks.front();
    s.msgFilterHooks.insert(s.msgFilterHooks.begin(), proc);
    ctx().trace().printf("hook", "SetWindowsHook WH_MSGFILTER");
    return previous;
}

BOOL UnhookWindowsHook(INT kind, FARPROC proc) {
    if (kind != WH_MSGFILTER) return FALSE;
    auto& v = state().msgFilterHooks;
    auto it = std::find(v.begin(), v.end(), proc);
    if (it == v.end()) return FALSE;
    v.erase(it);
    ctx().trace().printf("hook", "UnhookWindowsHook WH_MSGFILTER");
    return TRUE;
}

DWORD DefHookProc(INT code, WPARAM wParam, LPARAM lParam, FARPROC* next) {
    if (!next || !*next) return 0;
    // The next hook is the one installed before the caller's.
    auto& v = state().msgFilterHooks;
    auto it = std::find(v.begin(), v.end(), *next);
    if (it == v.end()) return 0;
    return DWORD(reinterpret_cast<HOOKPROC>(*next)(code, wParam, lParam));
}

BOOL CallMsgFilter(LPMSG msg, INT code) { return msg && callMsgFilter(*msg, code) ? TRUE : FALSE; }

FARPROC MakeProcInstance(FARPROC proc, HINSTANCE) {
    if (!proc) return nullptr;
    state().procInstances.push_back(proc);
    return proc;
}

void FreeProcInstance(FARPROC proc) {
    auto& v = state().procInstances;
    auto it = std::find(v.begin(), v.end(), proc);
    if (it != v.end()) v.erase(it);
}
