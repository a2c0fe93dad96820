// Device contexts, brushes, rectangles and fills over the framebuffer.
#include "win/gdi/dc.h"

#include <algorithm>

#include "win/screen.h"
#include "win/user/user.h"

namespace qms::win::gdi {

GdiState& gdiState() {
    auto& s = ctx().state<GdiState>();
    if (s.brushes.empty()) {
        // The stock brushes, handles 1..6.
        const COLORREF colors[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                                   RGB(64, 64, 64),    RGB(0, 0, 0),       0};
        for (int i = 0; i <= NULL_BRUSH; ++i)
            s.brushes[HGDIOBJ(i + 1)] = Brush{colors[i], i == NULL_BRUSH, true};
    }
    return s;
}

DeviceContext* findDc(HDC hdc) {
    auto& s = gdiState();
    auto it = s.dcs.find(hdc);
    return it == s.dcs.end() ? nullptr : &it->second;
}

void subtractRect(std::vector<RECT>& rects, const RECT& c) {
    std::vector<RECT> out;
    for (const RECT& r : rects) {
        if (c.right <= r.left || c.left >= r.right || c.bottom <= r.top || c.top >= r.bottom) {
            out.push_back(r);
            continue;
        }
        if (c.top > r.top) out.push_back(RECT{r.left, r.top, r.right, c.top});
        if (c.bottom < r.bottom) out.push_back(RECT{r.left, c.bottom, r.right, r.bottom});
        INT top = std::max(r.top, c.top), bottom = std::min(r.bottom, c.bottom);
        if (c.left > r.left) out.push_back(RECT{r.left, top, c.left, bottom});
        if (c.right < r.right) out.push_back(RECT{c.right, top, r.right, bottom});
    }
    rects.swap(out);
}

static RECT intersect(const RECT& a, const RECT& b) {
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

std::vector<RECT> visibleRegion(HWND hwnd, bool client) {
    using namespace qms::win::user;
    std::vector<RECT> rects;
    Window* w = find(hwnd);
    if (!w || !IsWindowVisible(hwnd)) return rects;
    auto& h = ctx().host();
    RECT r = client ? clientRectScreen(*w) : w->rect;
    r = intersect(r, RECT{0, 0, INT(h.screenWidth()), INT(h.screenHeight())});
    // Children draw only inside their parents' client areas.
    for (Window* p = w; isChild(*p) && find(p->parent); p = find(p->parent)) r = intersect(r, clientRectScreen(*find(p->parent)));
    if (r.right <= r.left || r.bottom <= r.top) return rects;
    rects.push_back(r);
    // Windows above the top-level window cover it.
    HWND top = topLevelOf(hwnd);
    for (HWND z : state().zorder) {
        if (z == top) break;
        Window* o = find(z);
        if (o && (o->style & WS_VISIBLE)) subtractRect(rects, o->rect);
    }
    return rects;
}

void fillScreenRect(DeviceContext& dc, const RECT& r, uint32_t pixel) {
    auto& fb = ctx().host().framebuffer();
    for (const RECT& c : dc.clip) {
        RECT x = intersect(r, c);
        x = intersect(x, RECT{0, 0, INT(fb.width), INT(fb.height)});
        for (int y = x.top; y < x.bottom; ++y) std::fill(fb.row(y) + x.left, fb.row(y) + x.right, pixel);
        invalidateScreenArea(x.left, x.top, x.right, x.bottom);
    }
}

static HDC makeDc(HWND hwnd, bool client) {
    using namespace qms::win::user;
    auto& s = gdiState();
    DeviceContext dc;
    dc.hwnd = hwnd;
    if (Window* w = find(hwnd)) {
        RECT r = client ? clientRectScreen(*w) : w->rect;
        dc.origin = POINT{r.left, r.top};
    }
    dc.clip = hwnd ? visibleRegion(hwnd, client)
                   : std::vector<RECT>{RECT{0, 0, INT(ctx().host().screenWidth()), INT(ctx().host().screenHeight())}};
    dc.brush = HBRUSH(GetStockObject(WHITE_BRUSH));
    dc.font = HFONT(SYSTEM_FONT);
    // The lowest free handle, as Windows hands DCs out of a small cache: a
    // handle tells nothing of how many DCs were taken and given back before.
    HDC h = 0x2000;
    while (s.dcs.count(h)) h = HDC(h + 1);
    s.dcs.emplace(h, std::move(dc));
    return h;
}

HDC GetWindowDC(HWND hwnd) { return makeDc(hwnd, false); }

}  // namespace qms::win::gdi

using namespace qms;
using namespace qms::win;
using namespace qms::win::gdi;

HDC GetDC(HWND hwnd) {
    if (hwnd && !qms::win::user::find(hwnd)) return 0;
    return makeDc(hwnd, true);
}

INT ReleaseDC(HWND, HDC hdc) { return gdiState().dcs.erase(hdc) ? 1 : 0; }

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    using namespace qms::win::user;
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

HGDIOBJ GetStockObject(INT index) {
    gdiState();
    if (index >= WHITE_BRUSH && index <= NULL_BRUSH) return HGDIOBJ(index + 1);
    if (index == SYSTEM_FONT) return HGDIOBJ(SYSTEM_FONT);
    return 0;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
    DeviceContext* dc = findDc(hdc);
    if (!dc) return 0;
    if (gdiState().brushes.count(obj)) {
        HGDIOBJ old = dc->brush;
        dc->brush = obj;
        return old;
    }
    HGDIOBJ old = dc->font;
    dc->font = obj;
    return old;
}

HBRUSH CreateSolidBrush(COLORREF color) {
    auto& s = gdiState();
    while (s.brushes.count(s.nextObject)) s.nextObject = HGDIOBJ(s.nextObject + 1);
    HBRUSH h = s.nextObject;
    s.brushes[h] = Brush{color, false, false};
    return h;
}

BOOL DeleteObject(HGDIOBJ obj) {
    auto& s = gdiState();
    auto it = s.brushes.find(obj);
    if (it == s.brushes.end() || it->second.stock) return FALSE;
    s.brushes.erase(it);
    return TRUE;
}

INT FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    DeviceContext* dc = findDc(hdc);
    if (!dc || !rect) return 0;
    auto& s = gdiState();
    auto it = s.brushes.find(brush);
    if (it == s.brushes.end()) return 0;
    if (it->second.hollow) return 1;
    RECT r = *rect;
    OffsetRect(&r, dc->origin.x, dc->origin.y);
    fillScreenRect(*dc, r, pixelOf(it->second.color));
    return 1;
}

BOOL PatBlt(HDC hdc, INT x, INT y, INT width, INT height, DWORD rop) {
    DeviceContext* dc = findDc(hdc);
    if (!dc) return FALSE;
    RECT r{x, y, INT(x + width), INT(y + height)};
    if (width < 0) std::swap(r.left, r.right);
    if (height < 0) std::swap(r.top, r.bottom);
    OffsetRect(&r, dc->origin.x, dc->origin.y);
    uint32_t pixel;
    if (rop == BLACKNESS)
        pixel = 0;
    else if (rop == WHITENESS)
        pixel = 0xFFFFFF;
    else if (rop == PATCOPY)
        pixel = pixelOf(gdiState().brushes[dc->brush].color);
    else
        return FALSE;
    fillScreenRect(*dc, r, pixel);
    return TRUE;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
    DeviceContext* dc = findDc(hdc);
    if (!dc) return 0;
    COLORREF old = dc->bkColor;
    dc->bkColor = color;
    return old;
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
    DeviceContext* dc = findDc(hdc);
    if (!dc) return 0;
    COLORREF old = dc->textColor;
    dc->textColor = color;
    return old;
}

INT SetBkMode(HDC hdc, INT mode) {
    DeviceContext* dc = findDc(hdc);
    if (!dc) return 0;
    INT old = dc->bkMode;
    dc->bkMode = mode;
    return old;
}

void SetRect(LPRECT r, INT left, INT top, INT right, INT bottom) {
    if (r) *r = RECT{left, top, right, bottom};
}

void SetRectEmpty(LPRECT r) { SetRect(r, 0, 0, 0, 0); }

void OffsetRect(LPRECT r, INT dx, INT dy) {
    if (!r) return;
    r->left = INT(r->left + dx);
    r->right = INT(r->right + dx);
    r->top = INT(r->top + dy);
    r->bottom = INT(r->bottom + dy);
}

void InflateRect(LPRECT r, INT dx, INT dy) {
    if (!r) return;
    r->left = INT(r->left - dx);
    r->right = INT(r->right + dx);
    r->top = INT(r->top - dy);
    r->bottom = INT(r->bottom + dy);
}

BOOL PtInRect(const RECT* r, POINT pt) {
    return r && pt.x >= r->left && pt.x < r->right && pt.y >= r->top && pt.y < r->bottom ? TRUE : FALSE;
}

BOOL IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top ? TRUE : FALSE; }
