// SPDX-License-Identifier: GPL-3.0-or-later
// Focus, activation and capture.
#include <algorithm>

#include "win/user/user.h"

using namespace qms;
using namespace qms::win;
using namespace qms::win::user;

// Keeps the focus, active and capture handles in the shared state and sends the messages that go
// with a change. SetFocus activates the target's top-level window before it moves the focus;
// activateWindow in turn drops a focus that lies in another top-level window. Handlers run in the
// middle of both, so handles are looked up again between messages.
HWND GetFocus() { return state().focus; }
HWND GetActiveWindow() { return state().active; }
HWND GetCapture() { return state().capture; }

HWND SetFocus(HWND hwnd) {
    auto& s = state();
    if (hwnd && !find(hwnd)) return 0;
    HWND old = s.focus;
    if (old == hwnd) return old;
    if (hwnd) {
        HWND top = topLevelOf(hwnd);
        // A window that a modal dialog has disabled does not take the focus back.
        if (top != s.active && !IsWindowEnabled(top)) return 0;
        if (top != s.active) SetActiveWindow(top);
        // Tests the state, not the result: SetActiveWindow returns 0 for a refusal but also when
        // no window was active before.
        if (s.active != top) return 0;  // the activation was refused
    }
    s.focus = hwnd;
    if (old && find(old)) SendMessage(old, WM_KILLFOCUS, hwnd, 0);
    // The WM_KILLFOCUS handler may have moved the focus or destroyed the window; then WM_SETFOCUS
    // is not sent.
    if (hwnd && s.focus == hwnd && find(hwnd)) SendMessage(hwnd, WM_SETFOCUS, old, 0);
    return old;
}

HWND SetActiveWindow(HWND hwnd) { return activateWindow(hwnd, false); }

namespace qms::win::user {

HWND activateWindow(HWND hwnd, bool evenIfRefused) {
    auto& s = state();
    if (hwnd) {
        hwnd = topLevelOf(hwnd);
        if (!hwnd) return 0;
    }
    HWND old = s.active;
    if (old == hwnd) return old;
    if (old && find(old)) {
        // Windows asks the old window first; a refusal keeps it active.
        if (!SendMessage(old, WM_NCACTIVATE, FALSE, 0) && hwnd) {
            ctx().trace().printf("win", "deactivation refused by %s%s", describe(old).c_str(),
                                 evenIfRefused ? ", overridden" : "");
            if (!evenIfRefused) return 0;
        }
        if (find(old)) SendMessage(old, WM_ACTIVATE, WA_INACTIVE, MAKELPARAM(hwnd, 0));
    }
    s.active = hwnd;
    if (s.focus && topLevelOf(s.focus) != hwnd) {
        HWND f = s.focus;
        // Cleared before the message, so a handler that calls GetFocus already gets 0.
        s.focus = 0;
        if (find(f)) SendMessage(f, WM_KILLFOCUS, 0, 0);
    }
    if (hwnd) {
        bringToTop(hwnd);
        // Sent only when no window was active before, not on a switch between two windows.
        if (!old) {
            for (HWND h : std::vector<HWND>(s.zorder))
                if (find(h)) SendMessage(h, WM_ACTIVATEAPP, TRUE, 0);
        }
        SendMessage(hwnd, WM_NCACTIVATE, TRUE, 0);
        if (find(hwnd)) SendMessage(hwnd, WM_ACTIVATE, WA_ACTIVE, MAKELPARAM(old, 0));
    }
    ctx().trace().printf("win", "active %s", describe(hwnd).c_str());
    return old;
}

}  // namespace qms::win::user

HWND SetCapture(HWND hwnd) {
    auto& s = state();
    HWND old = s.capture;
    s.capture = find(hwnd) ? hwnd : HWND(0);
    return old;
}

void ReleaseCapture() { state().capture = 0; }
