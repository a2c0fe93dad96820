// SPDX-License-Identifier: GPL-3.0-or-later
// Puts a decoded video frame into a rectangle of the screen's framebuffer,
// converting its pixels once, by the cheapest exact way the size allows.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "host/framebuffer.h"
#include "movies/av_handles.h"
#include "movies/colour.h"
#include "movies/tonemap.h"
#include "win/gdi/canvas.h"

namespace qms::movies {

// A rectangle in framebuffer pixels: left/top inside, right/bottom outside.
using Box = qms::win::gdi::Rect;

// Pixels the blitter draws into: `width` x `height`, rows `stride` pixels
// apart. It writes nothing outside them.
struct Picture {
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    ptrdiff_t stride = 0;

    static Picture of(host::Framebuffer& fb) { return Picture{fb.data(), fb.width, fb.height, fb.width}; }
    uint32_t* row(int y) const { return pixels + ptrdiff_t(y) * stride; }
};

enum class DrawPath {
    None,       // nothing visible, or a pixel format we cannot convert
    Copy,       // same size: a plain conversion
    Replicate,  // a whole multiple of the size: each pixel repeated
    Scale,      // any other size: filtered scaling
    Failed,     // no memory for the picture or the scaler: nothing drawn
};

// Pixels of a picture in memory of its own, in rows the scaler may write
// into. Its vector code works in blocks of pixels: on a row whose width is
// not a multiple of the block it writes past the row's end, or leaves the
// row's last pixels out when the rows are packed tight. Rows here start
// aligned and have a block to spare. Allocated without throwing; a buffer
// keeps its memory for a smaller picture.
class PixelBuffer {
public:
    bool reserve(int w, int h);  // false without the memory
    Picture picture() const { return Picture{data_.get(), width_, height_, stride_}; }
    size_t bytes() const { return capacity_ * 4; }

private:
    struct Free {
        void operator()(uint32_t* p) const { av_free(p); }
    };
    std::unique_ptr<uint32_t, Free> data_;
    size_t capacity_ = 0;  // pixels
    int width_ = 0;
    int height_ = 0;
    ptrdiff_t stride_ = 0;
};

// A picture converted ahead for the box it is to be drawn in, and the way
// it was drawn there.
struct BoxPicture {
    PixelBuffer pixels;
    DrawPath how = DrawPath::None;
};

// Copies `whole`, a picture of `box`'s size, into the part of `box` inside
// `dst`; false when none of it is.
bool copyInto(const Picture& whole, const Picture& dst, const Box& box);

// The pixels of `pic` (0x00RRGGBB) as a frame in BGR0, borrowed.
AVFrame frameOf(const Picture& pic);

class Blitter {
public:
    // Draws `frame` scaled to fill `box`, clipped to `dst`.
    DrawPath draw(const AVFrame& frame, const Picture& dst, const Box& box);
    DrawPath draw(const AVFrame& frame, host::Framebuffer& fb, const Box& box) {
        return draw(frame, Picture::of(fb), box);
    }

private:
    enum class Render { Ok, Unsupported, Failed };
    static DrawPath failed(Render r);
    static bool writesStraightInto(const Picture& dst, const Box& box, const Box& clip);
    // The four ways of drawing into `box`, of which `clip` is visible: at
    // the frame's own size, at a whole multiple of it (pixels repeated),
    // scaled, and for a huge box mostly off the screen, the nearest pixel.
    DrawPath drawSameSize(const AVFrame& frame, const Picture& dst, const Box& box, const Box& clip);
    DrawPath drawRepeated(const AVFrame& frame, const Picture& dst, const Box& box, const Box& clip);
    DrawPath drawScaled(const AVFrame& frame, const Picture& dst, const Box& box, const Box& clip);
    DrawPath drawNearest(const AVFrame& frame, const Picture& dst, const Box& box, const Box& clip);
    // Converts `frame` at `w` x `h` into scratch_.
    Render render(const AVFrame& frame, int w, int h);
    // Converts `frame` at the picture's size into it, every pixel 0x00RRGGBB.
    // Our own conversions write exactly the picture; the scaler needs the
    // rows of a PixelBuffer, or rows of whole blocks (see draw()).
    Render render(const AVFrame& frame, const Picture& pic);
    // The same for HDR pictures: scaled as YUV, then tone-mapped.
    Render renderHdr(const AVFrame& frame, const Colour& colour, const Picture& pic);
    // yuv_ of this format and size; false without the memory.
    bool reserveYuv(AVPixelFormat format, int w, int h);

    // A scaler kept for the sizes, formats, flags and colour it was made for.
    // FFmpeg's own cache (sws_getCachedContext) makes a scaler for a JPEG
    // (full-range) format again on every call: it compares the format it
    // rewrote inside with the one asked for.
    class Scaler {
    public:
        // The scaler for these, made when they differ from the last ones;
        // null without the memory. `colour`: the source's, for YUV to RGB.
        SwsContext* get(int srcW, int srcH, AVPixelFormat src, int dstW, int dstH, AVPixelFormat dst, int flags,
                        const Colour* colour = nullptr);

    private:
        static constexpr int kKey = 9;
        av::Sws sws_;
        int key_[kKey] = {};
    };

    // A plane of zero bytes, as many rows as the scaler is given at a time:
    // the alpha plane 8-bit 4:2:0 YUV is handed to the scaler with, as YUVA.
    // Its conversion then writes the fourth byte of every pixel 0 itself,
    // as fast as it writes 255 (there is no 4:2:0 to BGR0 conversion that
    // writes 0), and no second pass clears it.
    class ZeroRows {
    public:
        bool reserve(int width);  // false without the memory
        const uint8_t* data() const { return data_.get(); }
        int stride() const { return stride_; }

    private:
        struct Free {
            void operator()(uint8_t* p) const { av_free(p); }
        };
        std::unique_ptr<uint8_t, Free> data_;
        int stride_ = 0;
    };

    Scaler sws_;
    Scaler swsTail_;  // for the last band of a picture, when its height differs
    Scaler toRgb_;    // the YUV picture at the box's size to RGB
    av::Frame yuv_;   // that picture
    ToneMap toneMap_;
    PixelBuffer scratch_;
    ZeroRows zeroAlpha_;
};

}  // namespace qms::movies
