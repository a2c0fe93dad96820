// SPDX-License-Identifier: GPL-3.0-or-later
// HDR pictures (PQ or HLG light) onto the screen's SDR: the light each
// pixel stands for is compressed by a filmic curve (the brightest light of
// the movie reaching white, mid tones kept) and the brightest colours are
// desaturated, so that the picture is neither washed out nor clipped. The
// curves are tables made once for each colour; a pixel costs a few table
// look-ups and products, no powers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "movies/colour.h"

namespace qms::movies {

class ToneMap {
public:
    // Converts `yuv` (4:4:4, 16 bits: yuv444p16, the chroma centred on
    // 32768) of colour `c` into `height` rows of `width` pixels 0x00RRGGBB
    // from `out`, rows `stride` pixels apart.
    void convert(const AVFrame& yuv, const Colour& c, uint32_t* out, ptrdiff_t stride, int width, int height);

private:
    void prepare(const Colour& c);

    bool ready_ = false;
    Colour made_;
    std::vector<float> light_;   // a component's signal (0-1) to its light (1 = 100 cd/m2)
    std::vector<float> curve_;   // the brightest component's light to the factor the curve scales it by
    std::vector<float> signal_;  // light (by its float bits) to the screen's signal
    float curveStep_ = 1;        // light between entries of curve_
};

}  // namespace qms::movies
