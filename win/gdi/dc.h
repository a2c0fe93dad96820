// Device contexts over the screen's framebuffer. A window's DC draws in its
// client (or whole-window) coordinates, clipped to the parts of the window
// that no window above it covers.
#pragma once
#include <map>
#include <vector>

#include "host/framebuffer.h"
#include "win/context.h"
#include "win/win16.h"

namespace qms::win::gdi {

struct DeviceContext {
    HWND hwnd = 0;
    POINT origin{};               // screen position of the DC's (0,0)
    std::vector<RECT> clip;       // screen rectangles that may be drawn
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    INT bkMode = OPAQUE;
    HBRUSH brush = 0;
    HFONT font = 0;
};

struct Brush {
    COLORREF color = 0;
    bool hollow = false;
    bool stock = false;
};

struct GdiState {
    std::map<HDC, DeviceContext> dcs;
    std::map<HGDIOBJ, Brush> brushes;
    HGDIOBJ nextObject = 0x3000;
};

GdiState& gdiState();
DeviceContext* findDc(HDC hdc);

// The screen rectangles of `hwnd` (client area or whole window) that are
// not covered by windows above it.
std::vector<RECT> visibleRegion(HWND hwnd, bool client);
// Subtracts `cut` from every rectangle of `rects`.
void subtractRect(std::vector<RECT>& rects, const RECT& cut);

// A DC for the whole window (frame and caption included).
HDC GetWindowDC(HWND hwnd);

// 0x00RRGGBB framebuffer pixel of a COLORREF (0x00BBGGRR).
constexpr uint32_t pixelOf(COLORREF c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// Fills a screen rectangle through the DC's clip.
void fillScreenRect(DeviceContext& dc, const RECT& screenRect, uint32_t pixel);

}  // namespace qms::win::gdi
