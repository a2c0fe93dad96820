// SPDX-License-Identifier: GPL-3.0-or-later
// The message queue and loop: send, post, get and dispatch, scheduled
// messages, and the modal loop. Input reaches it through input.cpp.
#include <algorithm>
#include <cstdio>
#include <optional>

#include "host/ticks.h"
#include "win/screen.h"
#include "win/user/run_end.h"
#include "win/user/schedule.h"
#include "win/user/user.h"

using namespace qms;
using namespace qms::win;
using namespace qms::win::user;

namespace qms::win::user {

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

namespace {

DWORD now() { return ctx().host().ticks(); }

}  // namespace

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

namespace {

bool shouldTraceMsg(UINT msg) { return ctx().trace().enabled("msg"); }

std::optional<uint32_t> nextDeadline() {
    auto& s = state();
    std::optional<uint32_t> d;
    for (auto& t : s.timers) d = d ? host::earlierTick(*d, t.due) : t.due;
    for (auto& m : s.scheduled)
        if (m.timed) d = d ? host::earlierTick(*d, m.due) : m.due;
    return d;
}

// Posts the scheduled messages that are due, in order of their due times
// (counted from now: the count wraps); those that yield only when `idle`.
// True when one was posted.
bool moveDueScheduled(bool idle) {
    auto& s = state();
    uint32_t t = now();
    std::stable_sort(s.scheduled.begin(), s.scheduled.end(), [t](const Scheduled& a, const Scheduled& b) {
        if (a.timed != b.timed) return a.timed;
        return int32_t(a.due - t) < int32_t(b.due - t);
    });
    bool moved = false;
    for (auto it = s.scheduled.begin(); it != s.scheduled.end() && it->timed && host::tickReached(t, it->due);) {
        if (it->yields && !idle) {
            ++it;
            continue;
        }
        MSG m = it->msg;
        m.time = t;
        it = s.scheduled.erase(it);
        s.posted.push_back(m);
        moved = true;
    }
    return moved;
}

void schedule(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, const Scheduled& how) {
    CancelScheduled(hwnd, msg);
    Scheduled sc = how;
    sc.msg = makeMsg(hwnd, msg, wParam, lParam);
    state().scheduled.push_back(sc);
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
    moveDueScheduled(false);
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
    if (takeInput(msg, hwnd, first, last, remove)) return true;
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

void PostMessageAt(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, uint32_t due) {
    Scheduled how;
    how.due = due;
    schedule(hwnd, msg, wParam, lParam, how);
}

void PostMessageWhenIdle(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Scheduled how;
    how.due = now();
    how.yields = true;
    schedule(hwnd, msg, wParam, lParam, how);
}

void PostMessageOnWake(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, std::optional<uint32_t> latest) {
    Scheduled how;
    how.due = latest.value_or(0);
    how.timed = latest.has_value();
    how.yields = true;
    how.onWake = true;
    schedule(hwnd, msg, wParam, lParam, how);
}

void releaseWaking() {
    uint32_t t = now();
    for (Scheduled& sc : state().scheduled)
        if (sc.onWake) {
            sc.onWake = false;
            sc.timed = true;
            sc.due = t;
        }
}

void CancelScheduled(HWND hwnd, UINT msg) {
    auto& v = state().scheduled;
    v.erase(std::remove_if(v.begin(), v.end(),
                           [&](const Scheduled& s) { return s.msg.hwnd == hwnd && s.msg.message == msg; }),
            v.end());
}

}  // namespace qms::win::user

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
        // Work that is behind comes now, after everything else had its turn.
        if (moveDueScheduled(true)) continue;
        pumpHostInput(true, nextDeadline());
    }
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
