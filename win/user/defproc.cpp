// SPDX-License-Identifier: GPL-3.0-or-later
// Default window processing, as far as the program relies on it.
#include <cstring>

#include "win/gdi/dc.h"
#include "win/user/ncpaint.h"
#include "win/user/user.h"

using namespace qms;
using namespace qms::win;
using namespace qms::win::user;

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = find(hwnd);
    if (!w) return 0;
    switch (msg) {
        case WM_NCCREATE: return TRUE;
        case WM_CLOSE: DestroyWindow(hwnd); return 0;
        case WM_SYSCOMMAND:
            switch (wParam & 0xFFF0) {
                case SC_CLOSE: SendMessage(hwnd, WM_CLOSE, 0, 0); return 0;
                default: return 0;  // no task list, no other screen saver, no moving here
            }
        case WM_SYSKEYDOWN:
            // Alt+F4 closes the top-level window.
            if (wParam == VK_F4 && (lParam & (1L << 29))) PostMessage(topLevelOf(hwnd), WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        case WM_SYSCHAR:
            if (wParam == VK_SPACE && (lParam & (1L << 29))) {
                SendMessage(topLevelOf(hwnd), WM_SYSCOMMAND, SC_KEYMENU, VK_SPACE);
                return 0;
            }
            MessageBeep(0);
            return 0;
        case WM_SETCURSOR:
            // A child asks its parent first; then the class cursor is set.
            if (isChild(*w) && w->parent && SendMessage(w->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
            if (short(LOWORD(lParam)) == HTERROR) {
                UINT mouse = HIWORD(lParam);
                if (mouse == WM_LBUTTONDOWN || mouse == WM_RBUTTONDOWN || mouse == WM_MBUTTONDOWN) MessageBeep(0);
                return FALSE;
            }
            if (LOWORD(lParam) == HTCLIENT) SetCursor(w->cls ? w->cls->wc.hCursor : HCURSOR(0));
            return FALSE;
        case WM_ERASEBKGND: {
            HBRUSH b = w->cls ? w->cls->wc.hbrBackground : HBRUSH(0);
            if (!b) return 0;
            RECT r;
            GetClientRect(hwnd, &r);
            FillRect(HDC(wParam), &r, b);
            return 1;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_NCPAINT:
            if (!isChild(*w)) paintNonClient(hwnd, state().active == hwnd);
            return 0;
        case WM_NCACTIVATE:
            if (!isChild(*w) && IsWindowVisible(hwnd)) paintNonClient(hwnd, wParam != 0);
            return TRUE;
        case WM_ACTIVATE:
            if (wParam != WA_INACTIVE) {
                auto& s = state();
                if (!s.focus || topLevelOf(s.focus) != hwnd) SetFocus(hwnd);
            }
            return 0;
        case WM_MOUSEACTIVATE: return MA_ACTIVATE;
        case WM_NCHITTEST: return HTCLIENT;
        case WM_SETTEXT: {
            const char* text = static_cast<const char*>(LParamToPtr(lParam));
            w->text = text ? text : "";
            if (!isChild(*w) && (w->style & WS_CAPTION) == WS_CAPTION && IsWindowVisible(hwnd))
                paintNonClient(hwnd, state().active == hwnd);
            return TRUE;
        }
        case WM_GETTEXT: {
            char* buf = static_cast<char*>(LParamToPtr(lParam));
            if (!buf || wParam == 0) return 0;
            size_t n = std::min<size_t>(w->text.size(), size_t(wParam) - 1);
            std::memcpy(buf, w->text.data(), n);
            buf[n] = 0;
            return LRESULT(n);
        }
        case WM_GETTEXTLENGTH: return LRESULT(w->text.size());
        default: return 0;
    }
}
