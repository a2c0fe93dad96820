// SPDX-License-Identifier: GPL-3.0-or-later
// A framebuffer with a clip rectangle: every drawing primitive of win/gdi
// writes pixels only through a Canvas, so nothing lands outside the screen
// or outside the rectangle the caller allows.
#pragma once
#include <algorithm>
#include <cstdint>

#include "host/framebuffer.h"

namespace qms::win::gdi {

// Half-open rectangle in screen pixels: [left, right) x [top, bottom).
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    constexpr int width() const { return right - left; }
    constexpr int height() const { return bottom - top; }
    constexpr bool empty() const { return right <= left || bottom <= top; }
    constexpr bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    constexpr Rect inset(int dx, int dy) const { return {left + dx, top + dy, right - dx, bottom - dy}; }
    constexpr Rect offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    constexpr Rect intersect(const Rect& o) const {
        return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
    }
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

constexpr Rect rectXYWH(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }

struct Size {
    int cx = 0;
    int cy = 0;
    friend constexpr bool operator==(const Size&, const Size&) = default;
};

class Canvas {
public:
    // The whole framebuffer.
    explicit Canvas(host::Framebuffer& fb) : fb_(&fb), clip_{0, 0, fb.width, fb.height} {}
    // `clip` narrowed to the framebuffer.
    Canvas(host::Framebuffer& fb, const Rect& clip) : fb_(&fb), clip_(clip.intersect({0, 0, fb.width, fb.height})) {}

    host::Framebuffer& framebuffer() const { return *fb_; }
    const Rect& clip() const { return clip_; }
    // The same framebuffer with the clip narrowed further to `r`.
    Canvas narrowed(const Rect& r) const { return Canvas(*fb_, clip_.intersect(r)); }

    void pixel(int x, int y, uint32_t color) const {
        if (clip_.contains(x, y)) fb_->row(y)[x] = color;
    }
    void fill(const Rect& r, uint32_t color) const;
    void hline(int x0, int x1, int y, uint32_t color) const { fill({x0, y, x1, y + 1}, color); }  // [x0, x1)
    void vline(int x, int y0, int y1, uint32_t color) const { fill({x, y0, x + 1, y1}, color); }  // [y0, y1)
    // One-pixel outline just inside `r`.
    void frame(const Rect& r, uint32_t color) const;
    // Every other pixel just inside `r`, starting on an even x + y: the
    // dotted focus rectangle.
    void dottedFrame(const Rect& r, uint32_t color) const;

private:
    host::Framebuffer* fb_;
    Rect clip_;
};

}  // namespace qms::win::gdi
