// SPDX-License-Identifier: GPL-3.0-or-later
// Painting windows: what is invalid and when it is painted (InvalidateRect,
// ValidateRect, UpdateWindow), the desktop behind the windows, and the device
// contexts of windows: GetDC and BeginPaint hand GDI a DC whose origin is the
// window's client area and whose clip is its visible region.
#include <algorithm>
#include <vector>

#include "win/gdi/dc.h"
#include "win/gdi/look.h"
#include "win/screen.h"
#include "win/user/user.h"
#include "win/user/visible_region.h"

namespace qms::win::user {

static void invalidateOne(Window& w, bool erase) {
    w.invalid = true;
    w.needNcPaint = true;
    if (erase) w.needErase = true;
    RECT c = clientRectScreen(w);
    SetRect(&w.invalidRect, 0, 0, INT(c.right - c.left), INT(c.bottom - c.top));
}

void invalidateWindowTree(HWND hwnd, bool erase) {
    Window* w = find(hwnd);
    if (!w) return;
    invalidateOne(*w, erase);
    for (HWND c : w->children) invalidateWindowTree(c, erase);
}

void paintDesktop(const RECT& r) {
    auto& s = state();
    if (!s.desktopShown) return;
    auto& fb = ctx().host().framebuffer();
    std::vector<RECT> rects{RECT{std::max<INT>(r.left, 0), std::max<INT>(r.top, 0),
                                 std::min<INT>(r.right, INT(fb.width)), std::min<INT>(r.bottom, INT(fb.height))}};
    for (HWND top : s.zorder)
        if (Window* w = find(top); w && (w->style & WS_VISIBLE)) gdi::subtractRect(rects, w->rect);
    for (const RECT& x : rects)
        for (int y = x.top; y < x.bottom; ++y)
            std::fill(fb.row(y) + x.left, fb.row(y) + x.right, gdi::color::Desktop);
    invalidateScreen();
}

void invalidateBelow(const RECT& r) {
    paintDesktop(r);
    auto& s = state();
    for (HWND top : s.zorder) {
        Window* w = find(top);
        if (!w || !(w->style & WS_VISIBLE)) continue;
        RECT x;
        x.left = std::max(w->rect.left, r.left);
        x.top = std::max(w->rect.top, r.top);
        x.right = std::min(w->rect.right, r.right);
        x.bottom = std::min(w->rect.bottom, r.bottom);
        if (x.left < x.right && x.top < x.bottom) invalidateWindowTree(top, true);
    }
    invalidateScreen();
}

}  // namespace qms::win::user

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

void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    Window* w = find(hwnd);
    if (!w) return;
    RECT c;
    GetClientRect(hwnd, &c);
    RECT r = rect ? *rect : c;
    if (w->invalid) {
        w->invalidRect.left = std::min(w->invalidRect.left, r.left);
        w->invalidRect.top = std::min(w->invalidRect.top, r.top);
        w->invalidRect.right = std::max(w->invalidRect.right, r.right);
        w->invalidRect.bottom = std::max(w->invalidRect.bottom, r.bottom);
    } else {
        w->invalidRect = r;
    }
    w->invalid = true;
    if (erase) w->needErase = true;
    // A parent paints over its controls, so the controls in the area paint again after it.
    RECT screen = r;
    RECT cs = clientRectScreen(*w);
    OffsetRect(&screen, cs.left, cs.top);
    for (HWND child : std::vector<HWND>(w->children)) {
        Window* cw = find(child);
        if (!cw || !(cw->style & WS_VISIBLE)) continue;
        RECT x{std::max(screen.left, cw->rect.left), std::max(screen.top, cw->rect.top),
               std::min(screen.right, cw->rect.right), std::min(screen.bottom, cw->rect.bottom)};
        if (x.left >= x.right || x.top >= x.bottom) continue;
        RECT cc = clientRectScreen(*cw);
        OffsetRect(&x, INT(-cc.left), INT(-cc.top));
        InvalidateRect(child, &x, erase);
    }
}

void ValidateRect(HWND hwnd, const RECT*) {
    if (Window* w = find(hwnd)) {
        w->invalid = false;
        w->needErase = false;
    }
}

void UpdateWindow(HWND hwnd) {
    Window* w = find(hwnd);
    if (w && w->invalid && IsWindowVisible(hwnd)) SendMessage(hwnd, WM_PAINT, 0, 0);
}
