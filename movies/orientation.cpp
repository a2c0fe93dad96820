// SPDX-License-Identifier: GPL-3.0-or-later
#include "movies/orientation.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace qms::movies {

namespace {

// Pixels turned a square at a time: a turn by 90 degrees reads the stored
// picture down its columns, and a square's rows stay in the cache meanwhile.
constexpr int kTile = 64;

}  // namespace

Orientation Orientation::fromDisplayMatrix(const int32_t m[9]) {
    // a, b: where a step along a stored row goes; c, d: a step down a column.
    const int64_t a = m[0], b = m[1], c = m[3], d = m[4];
    const int64_t largest = std::max({std::llabs(a), std::llabs(b), std::llabs(c), std::llabs(d)});
    if (largest == 0) return {};
    // Within about a degree of a right angle counts as one.
    auto none = [&](int64_t v) { return std::llabs(v) * 64 < largest; };
    if (none(b) && none(c) && !none(a) && !none(d)) return Orientation{false, a < 0, d < 0};
    if (none(a) && none(d) && !none(b) && !none(c)) return Orientation{true, b < 0, c < 0};
    return {};
}

std::string Orientation::describe() const {
    static const char* const names[2][2][2] = {
        // [transpose][flipX][flipY]
        {{"upright", "mirrored, turned 180"}, {"mirrored", "turned 180"}},
        {{"mirrored, turned 270", "turned 90"}, {"turned 270", "mirrored, turned 90"}},
    };
    return names[transpose][flipX][flipY];
}

void turnInto(const Picture& src, int sx0, int sy0, int w, int h, Orientation o, const Picture& dst, const Box& box,
              const Box& clip) {
    // Along a shown row the stored pixel moves by one across (upright rows)
    // or by one row (rows that were columns), backwards where mirrored.
    const ptrdiff_t step = o.transpose ? (o.flipY ? -src.stride : src.stride) : (o.flipX ? -1 : 1);
    for (int ty = clip.top; ty < clip.bottom; ty += kTile)
        for (int tx = clip.left; tx < clip.right; tx += kTile) {
            const int yEnd = std::min(ty + kTile, clip.bottom), xEnd = std::min(tx + kTile, clip.right);
            for (int y = ty; y < yEnd; ++y) {
                const int X = tx - box.left, Y = y - box.top;
                const int u = o.transpose ? Y : X, v = o.transpose ? X : Y;
                const int sx = o.flipX ? w - 1 - u : u, sy = o.flipY ? h - 1 - v : v;
                const uint32_t* s = src.row(sy - sy0) + (sx - sx0);
                uint32_t* d = dst.row(y);
                for (int x = tx; x < xEnd; ++x, s += step) d[x] = *s;
            }
        }
}

DrawPath TurnedBlitter::draw(Blitter& blitter, const AVFrame& frame, Orientation o, const Picture& dst,
                             const Box& box) {
    if (box.width() <= 0 || box.height() <= 0) return DrawPath::None;
    const Box clip = box.intersect(Box{0, 0, dst.width, dst.height});
    if (clip.empty()) return DrawPath::None;
    // The stored form at the box's size, and the part of it the clip shows.
    const int w = o.transpose ? box.height() : box.width(), h = o.transpose ? box.width() : box.height();
    const int x0 = clip.left - box.left, x1 = clip.right - box.left;
    const int y0 = clip.top - box.top, y1 = clip.bottom - box.top;
    const int u0 = o.transpose ? y0 : x0, u1 = o.transpose ? y1 : x1;
    const int v0 = o.transpose ? x0 : y0, v1 = o.transpose ? x1 : y1;
    const int sx0 = o.flipX ? w - u1 : u0, sx1 = o.flipX ? w - u0 : u1;
    const int sy0 = o.flipY ? h - v1 : v0, sy1 = o.flipY ? h - v0 : v1;
    if (stored_.width != sx1 - sx0 || stored_.height != sy1 - sy0) {
        try {
            stored_ = host::Framebuffer(sx1 - sx0, sy1 - sy0);
        } catch (const std::bad_alloc&) {
            stored_ = host::Framebuffer();
            return DrawPath::Failed;
        }
    }
    const Picture part = Picture::of(stored_);
    const DrawPath how = blitter.draw(frame, part, Box{-sx0, -sy0, w - sx0, h - sy0});
    if (how == DrawPath::None || how == DrawPath::Failed) return how;
    turnInto(part, sx0, sy0, w, h, o, dst, box, clip);
    return how;
}

}  // namespace qms::movies
