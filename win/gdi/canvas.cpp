// SPDX-License-Identifier: GPL-3.0-or-later
#include "win/gdi/canvas.h"

namespace qms::win::gdi {

void Canvas::fill(const Rect& r, uint32_t color) const {
    const Rect c = r.intersect(clip_);
    if (c.empty()) return;
    for (int y = c.top; y < c.bottom; ++y) std::fill(fb_->row(y) + c.left, fb_->row(y) + c.right, color);
}

void Canvas::frame(const Rect& r, uint32_t color) const {
    if (r.empty()) return;
    hline(r.left, r.right, r.top, color);
    // The bottom edge is exclusive, so the last row is bottom - 1; the vertical lines below leave
    // out both corner rows.
    hline(r.left, r.right, r.bottom - 1, color);
    vline(r.left, r.top + 1, r.bottom - 1, color);
    vline(r.right - 1, r.top + 1, r.bottom - 1, color);
}

void Canvas::dottedFrame(const Rect& r, uint32_t color) const {
    if (r.empty()) return;
    auto dot = [&](int x, int y) {
        if (((x + y) & 1) == 0) pixel(x, y, color);
    };
    for (int x = r.left; x < r.right; ++x) {
        dot(x, r.top);
        dot(x, r.bottom - 1);
    }
    for (int y = r.top + 1; y < r.bottom - 1; ++y) {
        dot(r.left, y);
        dot(r.right - 1, y);
    }
}

}  // namespace qms::win::gdi
