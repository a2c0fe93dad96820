// SPDX-License-Identifier: GPL-3.0-or-later
// What the numbers of a decoded YUV picture mean: the matrix that mixes its
// components, the range its numbers span and the transfer that makes them
// light, as the frame says them or, where it says nothing, as video players
// guess them.
#pragma once
#include <cstdint>

#include "movies/av_handles.h"

namespace qms::movies {

enum class Transfer {
    Sdr,  // the screen's own curve: numbers go to the screen as they are
    Pq,   // SMPTE ST 2084: absolute light, up to 10000 cd/m2
    Hlg,  // ARIB STD-B67 hybrid log-gamma
};

struct Colour {
    AVColorSpace matrix = AVCOL_SPC_SMPTE170M;  // one of the matrices below
    bool fullRange = false;                     // 0-255 rather than 16-235 (240 for chroma)
    Transfer transfer = Transfer::Sdr;
    bool wideGamut = false;  // BT.2020 primaries (HDR pictures only)
    float peak = 10;         // HDR: the brightest light the movie holds, in 100 cd/m2
    bool operator==(const Colour&) const = default;
};

// Whether pictures of `format` are YUV with colour (the pictures whose
// conversion the colour decides; RGB, palette and grey ones it does not).
bool hasYuvColour(AVPixelFormat format);

// The colour of a YUV frame. The matrix is the frame's when it is BT.601,
// BT.709, SMPTE 240M, FCC or BT.2020; untagged pictures are BT.709 when
// wider than 1024 or taller than 576 (high definition) and BT.601
// otherwise, and JPEG pictures (the yuvj formats) are full-range BT.601.
// `width` and `height` are the whole picture's.
Colour colourOf(const AVFrame& f, int width, int height);
inline Colour colourOf(const AVFrame& f) { return colourOf(f, f.width, f.height); }

// The luma weights of red and blue of a matrix (green's is what is left).
struct LumaWeights {
    float red, blue;
};
LumaWeights lumaWeights(AVColorSpace matrix);

// YUV to RGB in 16.16 fixed point, as the scaler computes it:
// R = (Y - y0) * y + V' * vr, G = ... - U' * ug - V' * vg, B = ... + U' * ub,
// with U' and V' the chroma less 128.
struct YuvToRgb {
    int32_t y0, y, vr, ug, vg, ub;
};
YuvToRgb yuvToRgb(const Colour& c);

}  // namespace qms::movies
