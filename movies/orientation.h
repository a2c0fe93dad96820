// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures shown the way up their display matrix says: a phone stores its
// movies as the camera's sensor sees them and tells in the track's matrix
// how to turn them upright; a mirror's movie is flipped the same way.
//
// The frame is converted and scaled as it is stored, at the box's size
// turned back, and that 32-bit picture is then turned into the box: one
// pass over the box's pixels, whatever the frame's size or format.
#pragma once
#include <cstdint>
#include <string>

#include "movies/blit.h"

namespace qms::movies {

// A turn by a right angle, mirrored or not, as the stored pixel that each
// shown pixel comes from. For a shown pixel (x, y) of a picture stored w x h,
// (u, v) is (y, x) with `transpose` and (x, y) without; the stored pixel is
// (flipX ? w - 1 - u : u, flipY ? h - 1 - v : v).
struct Orientation {
    bool transpose = false;
    bool flipX = false;
    bool flipY = false;

    bool upright() const { return !transpose && !flipX && !flipY; }
    // From a display matrix as FFmpeg gives it (3 x 3, row after row, a point
    // (x, y) of the stored picture shown at (m[0] x + m[3] y, m[1] x + m[4] y)
    // plus the translation, y downwards). Only turns by right angles and
    // mirrors count; any other matrix (a slant, 30 degrees) leaves the
    // picture as stored, and so does a scale alone.
    static Orientation fromDisplayMatrix(const int32_t matrix[9]);
    // How it is shown: "upright", "turned 90" (clockwise), "mirrored, turned 270", ...
    std::string describe() const;
    friend bool operator==(const Orientation&, const Orientation&) = default;
};

// Draws frames turned by an orientation, through a picture of its own that
// holds the part of the stored form the box shows.
class TurnedBlitter {
public:
    // Draws `frame` turned by `o` and scaled to fill `box` (the shown shape),
    // clipped to `dst`, as Blitter::draw does for an upright one.
    DrawPath draw(Blitter& blitter, const AVFrame& frame, Orientation o, const Picture& dst, const Box& box);

private:
    host::Framebuffer stored_;
};

// Turns `src`, the part of a w x h stored picture that starts at (sx0, sy0),
// into the part `clip` of `box` in `dst`: each pixel of `clip` from the
// stored pixel that `o` names (which `src` must hold).
void turnInto(const Picture& src, int sx0, int sy0, int w, int h, Orientation o, const Picture& dst, const Box& box,
              const Box& clip);

}  // namespace qms::movies
