// SPDX-License-Identifier: GPL-3.0-or-later
// Device contexts over the screen's framebuffer. A DC draws relative to its
// origin on the screen and only inside its clip rectangles; which those are
// for a window is USER's business (GetDC, BeginPaint), not GDI's.
#pragma once
#include <map>
#include <vector>

#include "host/framebuffer.h"
#include "win/context.h"
#include "win/gdi/gdi16.h"

namespace qms::win::gdi {

struct DeviceContext {
    POINT origin{};          // screen position of the DC's (0,0)
    std::vector<RECT> clip;  // screen rectangles that may be drawn
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    HBRUSH brush = 0;
};

struct GdiState {
    std::map<HDC, DeviceContext> dcs;
};

// A new DC with its (0,0) at `origin` on the screen, drawing only inside
// `clip` (screen rectangles), with the stock white brush.
HDC openDc(POINT origin, std::vector<RECT> clip);
// Gives the DC back; false for a handle that is not an open DC.
bool closeDc(HDC hdc);
DeviceContext* findDc(HDC hdc);

// The common part of two rectangles (empty, not normalised, when they do not meet).
RECT intersection(const RECT& a, const RECT& b);
// Subtracts `cut` from every rectangle of `rects`.
void subtractRect(std::vector<RECT>& rects, const RECT& cut);

// 0x00RRGGBB framebuffer pixel of a COLORREF (0x00BBGGRR).
constexpr uint32_t pixelOf(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// Fills a screen rectangle through the DC's clip.
void fillScreenRect(DeviceContext& dc, const RECT& screenRect, uint32_t pixel);

}  // namespace qms::win::gdi
