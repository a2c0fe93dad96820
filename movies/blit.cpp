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

bool Blitter::convert(const AVFrame& f, int w, int h, uint32_t* dst, int dstStride) {
    auto format = AVPixelFormat(f.format);
    if (f.width <= 0 || f.height <= 0 || !f.data[0]) return false;
    if (w == f.width && h == f.height && convertDirect(f, dst, dstStride)) return true;
    if (!sws_isSupportedInput(format)) return false;
    // Full chroma keeps the colours of flat areas (the scaler works in YUV).
    int flags = (w == f.width && h == f.height)
                    ? SWS_POINT
                    : SWS_BILINEAR | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP;
    sws_.reset(sws_getCachedContext(sws_.release(), f.width, f.height, format, w, h,
                                    AV_PIX_FMT_BGRA, flags, nullptr, nullptr, nullptr));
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
