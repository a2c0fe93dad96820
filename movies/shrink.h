// SPDX-License-Identifier: GPL-3.0-or-later
// Shrinks 8-bit planar YUV pictures whose width is the box's or twice it, as
// the large movies of today are against the stage (1280 pixels across into
// 640): the common case of the filtered scale, in less time than the
// scaler's general filters take.
#pragma once
#include "movies/av_handles.h"

namespace qms::movies {

// Scales the three planes of `src` into those of `dst`, whose format, size
// and buffers are set: each output row of a plane is the area average of the
// source rows it covers (or, where a plane's rows grow, as chroma does from
// 4:2:0 to 4:2:2, the two nearest interpolated), and across, the mean of the
// two pixels it covers where the plane halves. False, with nothing written,
// for anything else: formats other than 8-bit planar YUV, other widths, or
// rows shrunk more than three times.
bool shrinkYuv(const AVFrame& src, AVFrame& dst);

}  // namespace qms::movies
