#include "movies/blit.h"

#include <algorithm>
#include <cstring>

namespace qms::movies {

namespace {

// Largest box that a clipped scale renders whole before cutting it.
constexpr int64_t kMaxScratchPixels = 2048 * 2048;

// The scaler fills the fourth byte; the framebuffer keeps it 0.
void clearTopBytes(uint32_t* p, int stride, int w, int h) {
    for (int y = 0; y < h; ++y, p += stride)
        for (int x = 0; x < w; ++x) p[x] &= 0x00FFFFFFu;
}

void copyClipped(const uint32_t* src, int srcW, const Box& box, const Box& clip,
                 host::Framebuffer& fb) {
    for (int y = clip.top; y < clip.bottom; ++y) {
        const uint32_t* s = src + size_t(y - box.top) * size_t(srcW) + (clip.left - box.left);
        std::memcpy(fb.row(y) + clip.left, s, size_t(clip.width()) * 4);
    }
}

}  // namespace

bool Blitter::convert(const AVFrame& f, int w, int h, uint32_t* dst, int dstStride) {
    auto format = AVPixelFormat(f.format);
    if (f.width <= 0 || f.height <= 0 || !f.data[0] || !sws_isSupportedInput(format)) return false;
    int flags = (w == f.width && h == f.height) ? SWS_POINT : SWS_BILINEAR;
    sws_.reset(sws_getCachedContext(sws_.release(), f.width, f.height, format, w, h,
                                    AV_PIX_FMT_BGR0, flags, nullptr, nullptr, nullptr));
    if (!sws_) return false;
    uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(dst), nullptr, nullptr, nullptr};
    int strides[4] = {dstStride * 4, 0, 0, 0};
    if (sws_scale(sws_.get(), f.data, f.linesize, 0, f.height, planes, strides) <= 0) return false;
    clearTopBytes(dst, dstStride, w, h);
    return true;
}

void Blitter::convertToScratch(const AVFrame& f, int w, int h, bool& ok) {
    scratch_.resize(size_t(w) * size_t(h));
    ok = convert(f, w, h, scratch_.data(), w);
}

DrawPath Blitter::draw(const AVFrame& frame, host::Framebuffer& fb, const Box& box) {
    int bw = box.width(), bh = box.height();
    int sw = frame.width, sh = frame.height;
    if (bw <= 0 || bh <= 0 || sw <= 0 || sh <= 0) return DrawPath::None;
    Box clip{std::max(box.left, 0), std::max(box.top, 0), std::min(box.right, fb.width),
             std::min(box.bottom, fb.height)};
    if (clip.width() <= 0 || clip.height() <= 0) return DrawPath::None;
    bool whole = clip == box;
    bool ok = false;

    if (bw == sw && bh == sh) {
        if (whole)
            return convert(frame, sw, sh, fb.row(box.top) + box.left, fb.width) ? DrawPath::Copy
                                                                                 : DrawPath::None;
        convertToScratch(frame, sw, sh, ok);
        if (!ok) return DrawPath::None;
        copyClipped(scratch_.data(), sw, box, clip, fb);
        return DrawPath::Copy;
    }

    if (bw % sw == 0 && bh % sh == 0) {
        // Whole multiples: convert at the frame's size, then repeat pixels.
        int kx = bw / sw, ky = bh / sh;
        convertToScratch(frame, sw, sh, ok);
        if (!ok) return DrawPath::None;
        for (int y = clip.top; y < clip.bottom;) {
            int sy = (y - box.top) / ky;
            const uint32_t* s = scratch_.data() + size_t(sy) * size_t(sw);
            uint32_t* d = fb.row(y);
            int x = clip.left;
            int sx = (x - box.left) / kx;
            int run = kx - (x - box.left) % kx;
            while (x < clip.right) {
                int n = std::min(run, clip.right - x);
                std::fill_n(d + x, n, s[sx]);
                x += n;
                ++sx;
                run = kx;
            }
            int repeats = std::min(box.top + (sy + 1) * ky, clip.bottom) - y - 1;
            for (int r = 1; r <= repeats; ++r)
                std::memcpy(fb.row(y + r) + clip.left, d + clip.left, size_t(clip.width()) * 4);
            y += 1 + repeats;
        }
        return DrawPath::Replicate;
    }

    if (whole)
        return convert(frame, bw, bh, fb.row(box.top) + box.left, fb.width) ? DrawPath::Scale
                                                                             : DrawPath::None;
    if (int64_t(bw) * bh <= kMaxScratchPixels) {
        convertToScratch(frame, bw, bh, ok);
        if (!ok) return DrawPath::None;
        copyClipped(scratch_.data(), bw, box, clip, fb);
        return DrawPath::Scale;
    }
    // A huge box mostly off screen: pick the nearest source pixel for the
    // visible part only.
    convertToScratch(frame, sw, sh, ok);
    if (!ok) return DrawPath::None;
    for (int y = clip.top; y < clip.bottom; ++y) {
        int sy = int(int64_t(y - box.top) * sh / bh);
        const uint32_t* s = scratch_.data() + size_t(sy) * size_t(sw);
        uint32_t* d = fb.row(y);
        for (int x = clip.left; x < clip.right; ++x) d[x] = s[int64_t(x - box.left) * sw / bw];
    }
    return DrawPath::Scale;
}

}  // namespace qms::movies
