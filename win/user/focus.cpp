// Focus, activation, capture, the cursor, and the system's metrics.
#include <algorithm>

#include "win/gdi/look.h"
#include "win/pen/pen.h"
#include "win/user/user.h"

using namespace qms;
using namespace qms::win;
using namespace qms::win::user;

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
        if (s.active != top) return 0;  // the activation was refused
    }
    s.focus = hwnd;
    if (old && find(old)) SendMessage(old, WM_KILLFOCUS, hwnd, 0);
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
        s.focus = 0;
        if (find(f)) SendMessage(f, WM_KILLFOCUS, 0, 0);
    }
    if (hwnd) {
        bringToTop(hwnd);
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

HCURSOR SetCursor(HCURSOR cursor) {
    auto& s = state();
    HCURSOR old = s.cursor;
    if (old != cursor) {
        s.cursor = cursor;
        ctx().host().showCursor(cursor != 0 && s.cursorShowCount >= 0);
    }
    return old;
}

INT ShowCursor(BOOL show) {
    auto& s = state();
    s.cursorShowCount += show ? 1 : -1;
    ctx().host().showCursor(s.cursor != 0 && s.cursorShowCount >= 0);
    return INT(s.cursorShowCount);
}

HCURSOR LoadCursor(HINSTANCE, LPCSTR name) {
    // Only the system arrow exists; it is handle 1.
    return name == IDC_ARROW ? HCURSOR(1) : HCURSOR(0);
}

void GetCursorPos(LPPOINT pt) {
    if (!pt) return;
    int x = 0, y = 0;
    ctx().host().cursorPos(x, y);
    pt->x = INT(x);
    pt->y = INT(y);
}

void SetCursorPos(INT x, INT y) {
    auto& h = ctx().host();
    int cx = std::clamp<int>(x, 0, h.screenWidth() - 1);
    int cy = std::clamp<int>(y, 0, h.screenHeight() - 1);
    ctx().trace().printf("input", "SetCursorPos %d %d -> %d %d", x, y, cx, cy);
    h.setCursorPos(cx, cy);
}

INT GetSystemMetrics(INT index) {
    auto& h = ctx().host();
    switch (index) {
        case SM_CXSCREEN: return INT(h.screenWidth());
        case SM_CYSCREEN: return INT(h.screenHeight());
        case SM_CYCAPTION: return gdi::kCaptionHeight;
        case SM_CXBORDER:
        case SM_CYBORDER: return 1;
        case SM_CXDLGFRAME:
        case SM_CYDLGFRAME: return gdi::kDialogFrame;
        case SM_CXICON:
        case SM_CYICON: return gdi::kIconSize;
        case SM_CXHSCROLL:
        case SM_CYHSCROLL: return gdi::kScrollArrow;
        case SM_PENWINDOWS: {
            INT pen = h.penLoaded() ? INT(pen::kPenModule) : INT(0);
            ctx().trace().printf("pen", "GetSystemMetrics SM_PENWINDOWS = 0x%04X", WORD(pen));
            return pen;
        }
        case SM_DBCSENABLED: return 1;
        default: return 0;
    }
}

INT GetKeyState(INT vk) {
    auto& s = state();
    bool down = false;
    switch (vk) {
        case VK_SHIFT: down = s.shiftDown; break;
        case VK_CONTROL: down = s.ctrlDown; break;
        case VK_MENU: down = s.altDown; break;
        case VK_LBUTTON: down = s.buttonDown[0]; break;
        case VK_RBUTTON: down = s.buttonDown[1]; break;
        case VK_MBUTTON: down = s.buttonDown[2]; break;
        default: break;
    }
    return down ? INT(-128) : INT(0);
}

void MessageBeep(UINT) { ctx().trace().printf("win", "MessageBeep"); }
