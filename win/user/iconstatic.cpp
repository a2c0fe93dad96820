// SPDX-License-Identifier: GPL-3.0-or-later
// The icon static (SS_ICON): shows one icon at its top-left corner and is as
// large as the icon, whatever size the template gives it.
#include "win/user/control_procs.h"

namespace qms::win::user {

namespace {

struct IconData {
    HICON icon = 0;
};

IconData& data(HWND h) { return controlData<IconData>(h); }

void fitToIcon(HWND h) {
    Window& w = get(h);
    w.rect.right = INT(w.rect.left + GetSystemMetrics(SM_CXICON));
    w.rect.bottom = INT(w.rect.top + GetSystemMetrics(SM_CYICON));
}

}  // namespace

LRESULT iconStaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE: {
            // A template text names the icon resource ("#100" or a number); none is fine.
            Window& w = get(hwnd);
            const char* t = w.text.c_str();
            if (*t == '#') ++t;
            UINT id = 0;
            for (; *t >= '0' && *t <= '9'; ++t) id = UINT(id * 10 + UINT(*t - '0'));
            if (id) data(hwnd).icon = LoadIcon(w.instance, MAKEINTRESOURCE(id));
            fitToIcon(hwnd);
            return 0;
        }
        case WM_GETDLGCODE: return DLGC_STATIC;
        case WM_NCHITTEST: return HTTRANSPARENT;  // clicks pass to the parent, as texts do
        case STM_SETICON: {
            HICON old = data(hwnd).icon;
            data(hwnd).icon = HICON(wParam);
            fitToIcon(hwnd);
            InvalidateRect(hwnd, nullptr, TRUE);
            return old;
        }
        case STM_GETICON: return data(hwnd).icon;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC hdc = BeginPaint(hwnd, &ps);
            RECT r;
            GetClientRect(hwnd, &r);
            FillRect(hdc, &r, HBRUSH(GetStockObject(WHITE_BRUSH)));
            if (data(hwnd).icon) DrawIcon(hdc, 0, 0, data(hwnd).icon);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND: return 1;
        case WM_SETTEXT: return TRUE;  // the text is not shown
        default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace qms::win::user
