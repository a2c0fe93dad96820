// SPDX-License-Identifier: GPL-3.0-or-later
// The device contexts of windows: GetDC and BeginPaint hand GDI a DC whose
// origin is the window's client area and whose clip is its visible region.
#include "win/gdi/dc.h"
#include "win/user/user.h"
#include "win/user/visible_region.h"

using namespace qms::win;
using namespace qms::win::user;

HDC GetDC(HWND hwnd) {
    if (!hwnd) {
        auto& h = ctx().host();
        return gdi::openDc(POINT{0, 0}, {RECT{0, 0, INT(h.screenWidth()), INT(h.screenHeight())}});
    }
    Window* w = find(hwnd);
    if (!w) return 0;
    RECT r = clientRectScreen(*w);
    return gdi::openDc(POINT{r.left, r.top}, visibleRegion(hwnd, true));
}

INT ReleaseDC(HWND, HDC hdc) { return gdi::closeDc(hdc) ? 1 : 0; }

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    Window* w = find(hwnd);
    if (!w || !ps) return 0;
    if (w->needNcPaint) {
        w->needNcPaint = false;
        SendMessage(hwnd, WM_NCPAINT, 0, 0);
    }
    w = find(hwnd);
    if (!w) return 0;
    ps->rcPaint = w->invalidRect;
    ps->fErase = w->needErase ? TRUE : FALSE;
    w->invalid = false;
    w->needErase = false;
    ps->hdc = GetDC(hwnd);
    if (ps->fErase) ps->fErase = SendMessage(hwnd, WM_ERASEBKGND, ps->hdc, 0) ? FALSE : TRUE;
    return ps->hdc;
}

void EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    if (ps) ReleaseDC(hwnd, ps->hdc);
}
