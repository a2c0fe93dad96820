// Puts a decoded video frame into a rectangle of the screen's framebuffer,
// converting its pixels once, by the cheapest exact way the size allows.
#pragma once
#include <cstdint>
#include <vector>

#include "host/framebuffer.h"
#include "movies/av_handles.h"
#include "win/gdi/canvas.h"

namespace qms::movies {

// A rectangle in framebuffer pixels: left/top inside, right/bottom outside.
using Box = qms::gdi::Rect;

enum class DrawPath {
    None,       // nothing visible, or a pixel format we cannot convert
    Copy,       // same size: a plain conversion
    Replicate,  // a whole multiple of the size: each pixel repeated
    Scale,      // any other size: filtered scaling
};

class Blitter {
public:
    // Draws `frame` scaled to fill `box`, clipped to the framebuffer.
    DrawPath draw(const AVFrame& frame, host::Framebuffer& fb, const Box& box);

private:
    bool convert(const AVFrame& frame, int w, int h, uint32_t* dst, int dstStride);
    void convertToScratch(const AVFrame& frame, int w, int h, bool& ok);

    av::Sws sws_;
    std::vector<uint32_t> scratch_;
};

}  // namespace qms::movies
