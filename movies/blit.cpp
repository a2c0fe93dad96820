#include "movies/blit.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace qms::movies {

namespace {

// Largest box that a clipped scale renders whole before cutting it.
constexpr int64_t kMaxScratchPixels = 2048 * 2048;
// The scaler's widest block, in pixels of 4 bytes.
constexpr int kScalerBlock = 16;

// Copies the visible part `clip` of `box` from `src` (the whole box) into
// `dst`. The scaler fills the fourth byte; the screen keeps it 0.
void copyClipped(const Picture& src, const Box& box, const Box& clip, const Picture& dst) {
    for (int y = clip.top; y < clip.bottom; ++y) {
        const uint32_t* s = src.row(y - box.top) + (clip.left - box.left);
        uint32_t* d = dst.row(y) + clip.left;
        for (int x = 0, n = clip.width(); x < n; ++x) d[x] = s[x] & 0x00FFFFFFu;
    }
}

uint32_t expand5(uint32_t v) { return (v << 3) | (v >> 2); }

uint32_t from555(uint16_t v) {
    return (expand5((v >> 10) & 31) << 16) | (expand5((v >> 5) & 31) << 8) | expand5(v & 31);
}

// Same-size conversions of the formats the 1990s codecs decode to, done
// here in one pass; false for any other format.
bool convertDirect(const AVFrame& f, uint32_t* dst, int dstStride) {
    const int w = f.width, h = f.height;
    const uint8_t* src = f.data[0];
    const int stride = f.linesize[0];
    if (!src) return false;
    auto rows = [&](auto&& perRow) {
        for (int y = 0; y < h; ++y) perRow(src + ptrdiff_t(y) * stride, dst + ptrdiff_t(y) * dstStride);
    };
    switch (f.format) {
    case AV_PIX_FMT_RGB24:
        rows([w](const uint8_t* s, uint32_t* d) {
            for (int x = 0; x < w; ++x, s += 3) d[x] = (uint32_t(s[0]) << 16) | (uint32_t(s[1]) << 8) | s[2];
        });
        return true;
    case AV_PIX_FMT_BGR24:
        rows([w](const uint8_t* s, uint32_t* d) {
            for (int x = 0; x < w; ++x, s += 3) d[x] = (uint32_t(s[2]) << 16) | (uint32_t(s[1]) << 8) | s[0];
        });
        return true;
    case AV_PIX_FMT_RGB555LE:
        rows([w](const uint8_t* s, uint32_t* d) {
            for (int x = 0; x < w; ++x) d[x] = from555(uint16_t(s[2 * x] | (s[2 * x + 1] << 8)));
        });
        return true;
    case AV_PIX_FMT_RGB555BE:
        rows([w](const uint8_t* s, uint32_t* d) {
            for (int x = 0; x < w; ++x) d[x] = from555(uint16_t((s[2 * x] << 8) | s[2 * x + 1]));
        });
        return true;
    case AV_PIX_FMT_ARGB:
        rows([w](const uint8_t* s, uint32_t* d) {
            for (int x = 0; x < w; ++x, s += 4) d[x] = (uint32_t(s[1]) << 16) | (uint32_t(s[2]) << 8) | s[3];
        });
        return true;
    case AV_PIX_FMT_BGRA:
    case AV_PIX_FMT_BGR0:
        rows([w](const uint8_t* s, uint32_t* d) {
            for (int x = 0; x < w; ++x, s += 4) d[x] = (uint32_t(s[2]) << 16) | (uint32_t(s[1]) << 8) | s[0];
        });
        return true;
    case AV_PIX_FMT_GRAY8:
        rows([w](const uint8_t* s, uint32_t* d) {
            for (int x = 0; x < w; ++x) d[x] = uint32_t(s[x]) * 0x010101u;
        });
        return true;
    case AV_PIX_FMT_PAL8: {
        if (!f.data[1]) return false;
        uint32_t pal[256];
        std::memcpy(pal, f.data[1], sizeof pal);
        for (uint32_t& c : pal) c &= 0x00FFFFFFu;
        rows([w, &pal](const uint8_t* s, uint32_t* d) {
            for (int x = 0; x < w; ++x) d[x] = pal[s[x]];
        });
        return true;
    }
    default:
        return false;
    }
}

}  // namespace

bool Blitter::Scratch::reserve(int w, int h) {
    ptrdiff_t stride = (ptrdiff_t(w) + 2 * kScalerBlock - 1) / kScalerBlock * kScalerBlock;
    size_t need = size_t(stride) * size_t(h + 1);  // and a spare row
    if (need > capacity_) {
        data_.reset();
        capacity_ = 0;
        if (need > size_t(INT_MAX) / 4) return false;
        data_.reset(static_cast<uint32_t*>(av_malloc(need * 4)));
        if (!data_) return false;
        capacity_ = need;
    }
    width_ = w;
    height_ = h;
    stride_ = stride;
    return true;
}

Blitter::Render Blitter::render(const AVFrame& f, int w, int h) {
    if (!f.data[0]) return Render::Unsupported;
    if (!scratch_.reserve(w, h)) return Render::Failed;
    Picture pic = scratch_.picture();
    if (w == f.width && h == f.height && convertDirect(f, pic.pixels, int(pic.stride))) return Render::Ok;
    auto format = AVPixelFormat(f.format);
    if (!sws_isSupportedInput(format)) return Render::Unsupported;
    // Full chroma keeps the colours of flat areas (the scaler works in YUV).
    int flags = (w == f.width && h == f.height)
                    ? SWS_POINT
                    : SWS_BILINEAR | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP;
    sws_.reset(sws_getCachedContext(sws_.release(), f.width, f.height, format, w, h,
                                    AV_PIX_FMT_BGRA, flags, nullptr, nullptr, nullptr));
    if (!sws_) return Render::Failed;
    uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(pic.pixels), nullptr, nullptr, nullptr};
    int strides[4] = {int(pic.stride * 4), 0, 0, 0};
    if (sws_scale(sws_.get(), f.data, f.linesize, 0, f.height, planes, strides) <= 0) return Render::Failed;
    return Render::Ok;
}

DrawPath Blitter::draw(const AVFrame& frame, const Picture& dst, const Box& box) {
    int bw = box.width(), bh = box.height();
    int sw = frame.width, sh = frame.height;
    if (bw <= 0 || bh <= 0 || sw <= 0 || sh <= 0) return DrawPath::None;
    Box clip{std::max(box.left, 0), std::max(box.top, 0), std::min(box.right, dst.width),
             std::min(box.bottom, dst.height)};
    if (clip.width() <= 0 || clip.height() <= 0) return DrawPath::None;
    auto failed = [](Render r) { return r == Render::Failed ? DrawPath::Failed : DrawPath::None; };

    if (bw == sw && bh == sh) {
        // Our own conversions write exactly the box: straight into it.
        if (clip == box && convertDirect(frame, dst.row(box.top) + box.left, int(dst.stride)))
            return DrawPath::Copy;
        if (Render r = render(frame, sw, sh); r != Render::Ok) return failed(r);
        copyClipped(scratch_.picture(), box, clip, dst);
        return DrawPath::Copy;
    }

    if (bw % sw == 0 && bh % sh == 0) {
        // Whole multiples: convert at the frame's size, then repeat pixels.
        int kx = bw / sw, ky = bh / sh;
        if (Render r = render(frame, sw, sh); r != Render::Ok) return failed(r);
        Picture src = scratch_.picture();
        for (int y = clip.top; y < clip.bottom;) {
            int sy = (y - box.top) / ky;
            const uint32_t* s = src.row(sy);
            uint32_t* d = dst.row(y);
            int x = clip.left;
            int sx = (x - box.left) / kx;
            int run = kx - (x - box.left) % kx;
            while (x < clip.right) {
                int n = std::min(run, clip.right - x);
                std::fill_n(d + x, n, s[sx] & 0x00FFFFFFu);
                x += n;
                ++sx;
                run = kx;
            }
            int repeats = std::min(box.top + (sy + 1) * ky, clip.bottom) - y - 1;
            for (int r = 1; r <= repeats; ++r)
                std::memcpy(dst.row(y + r) + clip.left, d + clip.left, size_t(clip.width()) * 4);
            y += 1 + repeats;
        }
        return DrawPath::Replicate;
    }

    if (int64_t(bw) * bh <= kMaxScratchPixels) {
        if (Render r = render(frame, bw, bh); r != Render::Ok) return failed(r);
        copyClipped(scratch_.picture(), box, clip, dst);
        return DrawPath::Scale;
    }
    // A huge box mostly off screen: pick the nearest source pixel for the
    // visible part only.
    if (Render r = render(frame, sw, sh); r != Render::Ok) return failed(r);
    Picture src = scratch_.picture();
    for (int y = clip.top; y < clip.bottom; ++y) {
        int sy = int(int64_t(y - box.top) * sh / bh);
        const uint32_t* s = src.row(sy);
        uint32_t* d = dst.row(y);
        for (int x = clip.left; x < clip.right; ++x) d[x] = s[int64_t(x - box.left) * sw / bw] & 0x00FFFFFFu;
    }
    return DrawPath::Scale;
}

}  // namespace qms::movies
