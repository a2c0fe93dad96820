// SPDX-License-Identifier: GPL-3.0-or-later
// Device contexts, the stock brushes, rectangles and fills over the framebuffer.
#include "win/gdi/dc.h"

#include <algorithm>
#include <utility>

#include "win/screen.h"

namespace qms::win::gdi {

namespace {

// A hollow brush paints nothing, so its color is a mere filler value.
struct Brush {
    COLORREF color = 0;
    bool hollow = false;
};

// The stock brushes, handles 1..6 (WHITE_BRUSH + 1 .. NULL_BRUSH + 1).
constexpr Brush kStockBrushes[] = {{RGB(255, 255, 255)}, {RGB(192, 192, 192)}, {RGB(128, 128, 128)},
                                   {RGB(64, 64, 64)},    {RGB(0, 0, 0)},       {0, true}};

const Brush* findBrush(HBRUSH h) { return h >= 1 && h <= NULL_BRUSH + 1 ? &kStockBrushes[h - 1] : nullptr; }

// Sets one of the DC's colours and returns the one it had (0 without a DC).
COLORREF exchangeColor(HDC hdc, COLORREF DeviceContext::*which, COLORREF color) {
    // The pointer to member lets SetBkColor and SetTextColor share one lookup and one exchange.
    DeviceContext* dc = findDc(hdc);
    return dc ? std::exchange(dc->*which, color) : 0;
}

}  // namespace

// The pointer leads into the map's own node, so opening or closing other DCs leaves it valid;
// closing this one ends its life.
DeviceContext* findDc(HDC hdc) {
    auto& s = ctx().state<GdiState>();
    auto it = s.dcs.find(hdc);
    return it == s.dcs.end() ? nullptr : &it->second;
}

HDC openDc(POINT origin, std::vector<RECT> clip) {
    auto& s = ctx().state<GdiState>();
    DeviceContext dc;
    dc.origin = origin;
    dc.clip = std::move(clip);
    dc.brush = HBRUSH(GetStockObject(WHITE_BRUSH));
    // The lowest free handle, as Windows hands DCs out of a small cache: a
    // handle tells nothing of how many DCs were taken and given back before.
    HDC h = 0x2000;
    while (s.dcs.count(h)) h = HDC(h + 1);
    s.dcs.emplace(h, std::move(dc));
    return h;
}

// A second close of the same handle finds nothing to erase and returns false.
bool closeDc(HDC hdc) { return ctx().state<GdiState>().dcs.erase(hdc) != 0; }

// Cuts each rectangle into at most four pieces around the hole and rebuilds the list. Taking
// {3,3,6,6} from {0,0,10,10} leaves {0,0,10,3} above, {0,6,10,10} below, {0,3,3,6} on the left and
// {6,3,10,6} on the right. A rectangle wholly covered by the cut leaves no piece.
void subtractRect(std::vector<RECT>& rects, const RECT& c) {
    std::vector<RECT> out;
    for (const RECT& r : rects) {
        // Edges are exclusive, so rectangles that merely touch do not overlap, and the old one is
        // kept whole.
        if (c.right <= r.left || c.left >= r.right || c.bottom <= r.top || c.top >= r.bottom) {
            out.push_back(r);
            continue;
        }
        if (c.top > r.top) out.push_back(RECT{r.left, r.top, r.right, c.top});
        if (c.bottom < r.bottom) out.push_back(RECT{r.left, c.bottom, r.right, r.bottom});
        // The side pieces span just the rows shared with the cut; the full-width bands above and
        // below already hold the rest, so the pieces never overlap.
        INT top = std::max(r.top, c.top), bottom = std::min(r.bottom, c.bottom);
        if (c.left > r.left) out.push_back(RECT{r.left, top, c.left, bottom});
        if (c.right < r.right) out.push_back(RECT{c.right, top, r.right, bottom});
    }
    rects.swap(out);
}

RECT intersection(const RECT& a, const RECT& b) {
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

// Both the rectangle and the clip are in screen coordinates, so callers add the DC's origin first.
// Each clip rectangle is painted and reported to the screen separately.
void fillScreenRect(DeviceContext& dc, const RECT& r, uint32_t pixel) {
    auto& fb = ctx().host().framebuffer();
    for (const RECT& c : dc.clip) {
        RECT x = intersection(r, c);
        x = intersection(x, RECT{0, 0, INT(fb.width), INT(fb.height)});
        for (int y = x.top; y < x.bottom; ++y) std::fill(fb.row(y) + x.left, fb.row(y) + x.right, pixel);
        invalidateScreenArea(x.left, x.top, x.right, x.bottom);
    }
}

}  // namespace qms::win::gdi

using namespace qms;
using namespace qms::win;
using namespace qms::win::gdi;

// Brush handles are shifted by one because 0 is the failure result; the font keeps its own index
// as handle, and other indexes fail.
HGDIOBJ GetStockObject(INT index) {
    if (index >= WHITE_BRUSH && index <= NULL_BRUSH) return HGDIOBJ(index + 1);
    if (index == SYSTEM_FONT) return HGDIOBJ(SYSTEM_FONT);
    return 0;
}

INT FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    DeviceContext* dc = findDc(hdc);
    if (!dc || !rect) return 0;
    const Brush* b = findBrush(brush);
    if (!b) return 0;
    // Painting with a hollow brush counts as success although no pixel changes.
    if (b->hollow) return 1;
    // The offset is applied to a copy, so the caller's rectangle stays relative to the DC.
    RECT r = *rect;
    OffsetRect(&r, dc->origin.x, dc->origin.y);
    fillScreenRect(*dc, r, pixelOf(b->color));
    return 1;
}

BOOL PatBlt(HDC hdc, INT x, INT y, INT width, INT height, DWORD rop) {
    DeviceContext* dc = findDc(hdc);
    if (!dc) return FALSE;
    RECT r{x, y, INT(x + width), INT(y + height)};
    // A negative size extends left or up from the starting point: x = 10 with width -4 gives edges
    // 10 and 6, swapped to cover 6 up to 10.
    if (width < 0) std::swap(r.left, r.right);
    if (height < 0) std::swap(r.top, r.bottom);
    OffsetRect(&r, dc->origin.x, dc->origin.y);
    uint32_t pixel;
    if (rop == BLACKNESS)
        pixel = 0;
    else if (rop == WHITENESS)
        pixel = 0xFFFFFF;
    else if (rop == PATCOPY)
        pixel = pixelOf(findBrush(dc->brush)->color);
    else
        return FALSE;
    fillScreenRect(*dc, r, pixel);
    return TRUE;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) { return exchangeColor(hdc, &DeviceContext::bkColor, color); }

COLORREF SetTextColor(HDC hdc, COLORREF color) { return exchangeColor(hdc, &DeviceContext::textColor, color); }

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

// The right and bottom edges lie outside, so a point shared by two adjoining rectangles belongs to
// one of them. A null rectangle contains nothing.
BOOL PtInRect(const RECT* r, POINT pt) {
    return r && pt.x >= r->left && pt.x < r->right && pt.y >= r->top && pt.y < r->bottom ? TRUE : FALSE;
}
