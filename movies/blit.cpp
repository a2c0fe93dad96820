// SPDX-License-Identifier: GPL-3.0-or-later
#include "movies/blit.h"

extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "movies/colour.h"
#include "movies/shrink.h"

namespace qms::movies {

namespace {

// Largest box that a clipped scale renders whole before cutting it.
constexpr int64_t kMaxScratchPixels = 2048 * 2048;
// The scaler's widest block, in pixels of 4 bytes.
constexpr int kScalerBlock = 16;
// The byte alignment its vector code wants of the rows it writes.
constexpr uintptr_t kScalerAlign = 16;
// Source rows the scaler is given at a time.
constexpr int kSliceRows = 16;
// Source rows converted at a time before their pixels are repeated: a
// multiple of every chroma subsampling's height.
constexpr int kBandRows = 16;

// Clears the fourth byte of `n` pixels (the scaler fills it; the screen
// keeps it 0), four at a time where the target has vectors. Rows need not
// be aligned: loads and stores go through memcpy.
void clearFourthBytes(uint32_t* p, int n) {
    using Pixels4 = uint32_t __attribute__((vector_size(16)));
    const Pixels4 mask = {0x00FFFFFFu, 0x00FFFFFFu, 0x00FFFFFFu, 0x00FFFFFFu};
    int x = 0;
    for (; x + 4 <= n; x += 4) {
        Pixels4 v;
        std::memcpy(&v, p + x, sizeof v);
        v &= mask;
        std::memcpy(p + x, &v, sizeof v);
    }
    for (; x < n; ++x) p[x] &= 0x00FFFFFFu;
}

// The scaler's AVX2 horizontal filters load their pixels with gather
// instructions, which most x86 processors in use run slowly (microcode
// fixes made them slower still); FFmpeg skips them only on the few it marks
// so. Its SSSE3 filters do the same work in about two thirds of
// the time here (1280x720 H.264 into 640x480: 0.33 s of scaling instead of
// 0.51 s). The mark is set once, before the first scaler is made; it only
// tells FFmpeg to pass over code built on gathers.
void preferScalerWithoutGathers() {
    static const bool marked = [] {
        int flags = av_get_cpu_flags();
        if (flags & AV_CPU_FLAG_AVX2) av_force_cpu_flags(flags | AV_CPU_FLAG_SLOW_GATHER);
        return true;
    }();
    (void)marked;
}

// The rectangle at (`left`, `top`) of `w` x `h` pixels of `f` as a frame of
// its own, its planes borrowed from `f`; the palette stays where it is. Its
// colour is the whole frame's, said outright (a part's size would guess
// another). `left` and `top` must be multiples of the chroma's subsampling.
AVFrame part(const AVFrame& f, int left, int top, int w, int h) {
    AVFrame part{};
    part.format = f.format;
    part.width = w;
    part.height = h;
    if (hasYuvColour(AVPixelFormat(f.format))) {
        const Colour c = colourOf(f);
        part.colorspace = c.matrix;
        part.color_range = c.fullRange ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
        part.color_trc = f.color_trc;
        part.color_primaries = f.color_primaries;
        part.side_data = f.side_data;  // borrowed: the part is never freed
        part.nb_side_data = f.nb_side_data;
    }
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(f.format));
    const bool palette = desc && (desc->flags & AV_PIX_FMT_FLAG_PAL);
    int steps[4] = {};
    if (desc) av_image_fill_max_pixsteps(steps, nullptr, desc);
    for (int p = 0; p < AV_NUM_DATA_POINTERS && f.data[p]; ++p) {
        part.linesize[p] = f.linesize[p];
        if (palette && p == 1) {
            part.data[p] = f.data[p];
            continue;
        }
        const bool chroma = desc && (p == 1 || p == 2);
        const int row = chroma ? top >> desc->log2_chroma_h : top;
        const int column = chroma ? left >> desc->log2_chroma_w : left;
        part.data[p] = f.data[p] + ptrdiff_t(row) * f.linesize[p] + ptrdiff_t(column) * (p < 4 ? steps[p] : 0);
    }
    return part;
}

// Rows [top, top + rows) of `f` as a frame of their own (`top` a multiple of
// the chroma's subsampling height).
AVFrame band(const AVFrame& f, int top, int rows) { return part(f, 0, top, f.width, rows); }

// Whether a part of `f` cut by part() converts to the pixels the whole has
// there: planar formats, and packed ones a whole number of bytes a pixel
// with chroma at full width, whose chroma is at most halved each way (the
// scaler puts quartered chroma where the picture's size says).
bool cutsExactly(const AVFrame& f) {
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(f.format));
    if (!desc || (desc->flags & (AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL))) return false;
    if (desc->log2_chroma_w > 1 || desc->log2_chroma_h > 1) return false;
    return (desc->flags & AV_PIX_FMT_FLAG_PLANAR) || desc->nb_components == 1 || desc->log2_chroma_w == 0;
}

// Copies the visible part `clip` of `box` from `src` (the whole box) into
// `dst`.
void copyClipped(const Picture& src, const Box& box, const Box& clip, const Picture& dst) {
    for (int y = clip.top; y < clip.bottom; ++y)
        std::memcpy(dst.row(y) + clip.left, src.row(y - box.top) + (clip.left - box.left), size_t(clip.width()) * 4);
}

// 16-bit pixels by two tables of 256 entries, one for each byte: in RGB555
// and RGB565 every bit of the 8-bit components (the 5 or 6 bits repeated
// into the low bits) comes from one byte alone, so the two halves OR
// together. `lo` is indexed by the pixel's first byte in memory.
struct Table16 {
    uint32_t lo[256];
    uint32_t hi[256];
};

template <int GreenBits>
uint32_t from16(uint16_t v) {
    constexpr int redShift = 5 + GreenBits;
    uint32_t r = (v >> redShift) & 31, g = (v >> 5) & ((1u << GreenBits) - 1), b = v & 31;
    uint32_t g8 = (g << (8 - GreenBits)) | (g >> (2 * GreenBits - 8));
    return (((r << 3) | (r >> 2)) << 16) | (g8 << 8) | ((b << 3) | (b >> 2));
}

template <int GreenBits, bool BigEndian>
const Table16& table16() {
    static const Table16 t = [] {
        Table16 t{};
        for (uint32_t i = 0; i < 256; ++i) {
            t.lo[i] = from16<GreenBits>(uint16_t(BigEndian ? i << 8 : i));
            t.hi[i] = from16<GreenBits>(uint16_t(BigEndian ? i : i << 8));
        }
        return t;
    }();
    return t;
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
        case AV_PIX_FMT_RGB555BE:
        case AV_PIX_FMT_RGB565LE:
        case AV_PIX_FMT_RGB565BE: {
            const Table16& t = f.format == AV_PIX_FMT_RGB555LE   ? table16<5, false>()
                               : f.format == AV_PIX_FMT_RGB555BE ? table16<5, true>()
                               : f.format == AV_PIX_FMT_RGB565LE ? table16<6, false>()
                                                                 : table16<6, true>();
            rows([w, &t](const uint8_t* s, uint32_t* d) {
                for (int x = 0; x < w; ++x) d[x] = t.lo[s[2 * x]] | t.hi[s[2 * x + 1]];
            });
            return true;
        }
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
        default: return false;
    }
}

// YUV 4:4:4 (8 bits, of colour `c`) to 0x00RRGGBB, four pixels at a time
// in 16.16 fixed point, as the scaler's own conversion computes them.
void convertYuv444(const AVFrame& f, const Colour& c, const Picture& pic) {
    using Int4 = int32_t __attribute__((vector_size(16)));
    using Bytes4 = uint8_t __attribute__((vector_size(4)));
    // Y, V for red, U and V for green, U for blue.
    const YuvToRgb k = yuvToRgb(c);
    const int32_t ky = k.y, kr = k.vr, kgu = k.ug, kgv = k.vg, kb = k.ub, y0 = k.y0;
    auto pixels = [&](Int4 y, Int4 u, Int4 v) {
        const Int4 zero = {0, 0, 0, 0}, top = {255, 255, 255, 255};
        y = (y - y0) * ky + 32768;
        u -= 128;
        v -= 128;
        Int4 r = (y + v * kr) >> 16, g = (y - u * kgu - v * kgv) >> 16, b = (y + u * kb) >> 16;
        r = r < zero ? zero : r > top ? top : r;
        g = g < zero ? zero : g > top ? top : g;
        b = b < zero ? zero : b > top ? top : b;
        return (r << 16) | (g << 8) | b;
    };
    for (int row = 0; row < pic.height; ++row) {
        const uint8_t* ys = f.data[0] + ptrdiff_t(row) * f.linesize[0];
        const uint8_t* us = f.data[1] + ptrdiff_t(row) * f.linesize[1];
        const uint8_t* vs = f.data[2] + ptrdiff_t(row) * f.linesize[2];
        uint32_t* d = pic.row(row);
        int x = 0;
        for (; x + 4 <= pic.width; x += 4) {
            Bytes4 yb, ub, vb;
            std::memcpy(&yb, ys + x, 4);
            std::memcpy(&ub, us + x, 4);
            std::memcpy(&vb, vs + x, 4);
            Int4 out = pixels(__builtin_convertvector(yb, Int4), __builtin_convertvector(ub, Int4),
                              __builtin_convertvector(vb, Int4));
            std::memcpy(d + x, &out, sizeof out);
        }
        for (; x < pic.width; ++x) {
            Int4 out = pixels(Int4{ys[x], 0, 0, 0}, Int4{us[x], 0, 0, 0}, Int4{vs[x], 0, 0, 0});
            d[x] = uint32_t(out[0]);
        }
    }
}

// Converts `height` rows of a picture in the format `desc` into `pic` with
// `sws`, a slice at a time; false when the scaler fails. With `zeroAlpha`
// (kSliceRows rows of zeros), `sws` converts from the format with alpha
// and the fourth byte comes out 0.
bool convertSlices(SwsContext& sws, const uint8_t* const data[4], const int linesize[4], int height,
                   const AVPixFmtDescriptor* desc, const Picture& pic, const uint8_t* zeroAlpha = nullptr,
                   int zeroStride = 0) {
    // Otherwise the scaler fills the fourth byte, and the screen keeps it 0:
    // slice by slice, each output row is cleared while it is in the cache.
    const bool palette = desc->flags & AV_PIX_FMT_FLAG_PAL;
    const int slice = std::max(kSliceRows, 1 << desc->log2_chroma_h);
    uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(pic.pixels), nullptr, nullptr, nullptr};
    int strides[4] = {int(pic.stride * 4), 0, 0, 0};
    const int srcStrides[4] = {linesize[0], linesize[1], linesize[2], zeroAlpha ? zeroStride : linesize[3]};
    int done = 0;
    for (int y = 0; y < height; y += slice) {
        const uint8_t* src[4] = {};
        for (int p = 0; p < 4 && data[p]; ++p) {
            bool chroma = p == 1 || p == 2;
            int row = (palette && p == 1) ? 0 : chroma ? y >> desc->log2_chroma_h : y;
            src[p] = data[p] + ptrdiff_t(row) * linesize[p];
        }
        if (zeroAlpha) src[3] = zeroAlpha;
        int rows = sws_scale(&sws, src, srcStrides, y, std::min(slice, height - y), planes, strides);
        if (rows < 0 || done + rows > pic.height) return false;
        if (!zeroAlpha)
            for (int r = done; r < done + rows; ++r) clearFourthBytes(pic.row(r), pic.width);
        done += rows;
    }
    if (done <= 0) return false;
    return true;
}

}  // namespace

bool copyInto(const Picture& whole, const Picture& dst, const Box& box) {
    const Box clip = box.intersect(Box{0, 0, dst.width, dst.height});
    if (clip.empty() || whole.width != box.width() || whole.height != box.height()) return false;
    copyClipped(whole, box, clip, dst);
    return true;
}

AVFrame frameOf(const Picture& pic) {
    AVFrame f{};
    f.format = AV_PIX_FMT_BGR0;
    f.width = pic.width;
    f.height = pic.height;
    f.data[0] = reinterpret_cast<uint8_t*>(pic.pixels);
    f.linesize[0] = int(pic.stride * 4);
    return f;
}

SwsContext* Blitter::Scaler::get(int srcW, int srcH, AVPixelFormat src, int dstW, int dstH, AVPixelFormat dst,
                                 int flags, const Colour* colour) {
    const int key[kKey] = {srcW,
                           srcH,
                           int(src),
                           dstW,
                           dstH,
                           int(dst),
                           flags,
                           colour ? int(colour->matrix) : -1,
                           colour && colour->fullRange};
    if (sws_ && std::equal(key, key + kKey, key_)) return sws_.get();
    sws_.reset(sws_getContext(srcW, srcH, src, dstW, dstH, dst, flags, nullptr, nullptr, nullptr));
    // The source's matrix and range; the screen's RGB is full range.
    if (sws_ && colour)
        sws_setColorspaceDetails(sws_.get(), sws_getCoefficients(colour->matrix), colour->fullRange,
                                 sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    std::copy(key, key + kKey, key_);
    return sws_.get();
}

bool Blitter::ZeroRows::reserve(int width) {
    const int stride = (width + 2 * kScalerBlock - 1) / kScalerBlock * kScalerBlock;
    if (data_ && stride <= stride_) return true;
    data_.reset(static_cast<uint8_t*>(av_mallocz(size_t(stride) * kSliceRows)));
    stride_ = data_ ? stride : 0;
    return data_ != nullptr;
}

bool PixelBuffer::reserve(int w, int h) {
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
    if (!scratch_.reserve(w, h)) return Render::Failed;
    return render(f, scratch_.picture());
}

Blitter::Render Blitter::render(const AVFrame& f, const Picture& pic) {
    if (!f.data[0]) return Render::Unsupported;
    preferScalerWithoutGathers();
    int w = pic.width, h = pic.height;
    if (w == f.width && h == f.height && convertDirect(f, pic.pixels, int(pic.stride))) return Render::Ok;
    auto format = AVPixelFormat(f.format);
    if (!sws_isSupportedInput(format)) return Render::Unsupported;
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    // YUV is converted as its colour says; the other formats as they are.
    const bool hasColour = hasYuvColour(format);
    const Colour colour = hasColour ? colourOf(f) : Colour{};
    const Colour* yuvColour = hasColour ? &colour : nullptr;
    if (hasColour && colour.transfer != Transfer::Sdr) return renderHdr(f, colour, pic);
    if (w == f.width && h == f.height) {
        if ((format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P) && zeroAlpha_.reserve(w)) {
            // Converted as YUVA with alpha 0: the same pixels, and the fourth byte 0 already.
            SwsContext* sws = sws_.get(w, h, AV_PIX_FMT_YUVA420P, w, h, AV_PIX_FMT_BGRA, SWS_POINT, yuvColour);
            if (!sws) return Render::Failed;
            return convertSlices(*sws, f.data, f.linesize, f.height, desc, pic, zeroAlpha_.data(),
                                 zeroAlpha_.stride())
                       ? Render::Ok
                       : Render::Failed;
        }
        SwsContext* sws = sws_.get(f.width, f.height, format, w, h, AV_PIX_FMT_BGRA, SWS_POINT, yuvColour);
        if (!sws) return Render::Failed;
        return convertSlices(*sws, f.data, f.linesize, f.height, desc, pic) ? Render::Ok : Render::Failed;
    }
    // Bilinear, as FFmpeg's own scale filter does it; area averaging when
    // the picture shrinks both ways, which is as cheap and aliases less. The
    // full-chroma flags would keep sharp colour edges better but make the
    // scaler 4 to 10 times slower: they leave its vector code for plain C.
    int flags = (w < f.width && h < f.height) ? SWS_AREA : SWS_BILINEAR;
    // YUV is scaled as 8-bit YUV and then converted at the box's size: the
    // scaler's vector code does the YUV scaling, and the conversion is its
    // direct YUV-to-RGB one for chroma at half the width or less (scaled as
    // 4:2:2) or ours for full chroma (scaled as 4:4:4). The same picture
    // (within a few hundredths of a dB) in about half the time; for deeper
    // YUV the scaler's own scaled RGB is also a few levels off its colours.
    bool yuv = hasColour;
    if (!yuv) {
        SwsContext* sws = sws_.get(f.width, f.height, format, w, h, AV_PIX_FMT_BGRA, flags, yuvColour);
        if (!sws) return Render::Failed;
        return convertSlices(*sws, f.data, f.linesize, f.height, desc, pic) ? Render::Ok : Render::Failed;
    }
    // JPEG formats keep their format's range in between (the scaler
    // changes no range from YUV to YUV of the same kind).
    bool fullRange = format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P ||
                     format == AV_PIX_FMT_YUVJ444P || format == AV_PIX_FMT_YUVJ440P || format == AV_PIX_FMT_YUVJ411P;
    bool fullChroma = desc->log2_chroma_w == 0;
    AVPixelFormat between = fullChroma ? (fullRange ? AV_PIX_FMT_YUVJ444P : AV_PIX_FMT_YUV444P)
                                       : (fullRange ? AV_PIX_FMT_YUVJ422P : AV_PIX_FMT_YUV422P);
    if (!reserveYuv(between, w, h)) return Render::Failed;
    // Pictures twice as wide as the box (1280 pixels into 640) are averaged
    // down by our own code, to the picture of the scaler's area averaging.
    if (flags != SWS_AREA || !shrinkYuv(f, *yuv_)) {
        SwsContext* sws = sws_.get(f.width, f.height, format, w, h, between, flags);
        if (!sws) return Render::Failed;
        if (sws_scale(sws, f.data, f.linesize, 0, f.height, yuv_->data, yuv_->linesize) != h) return Render::Failed;
    }
    if (fullChroma) {
        convertYuv444(*yuv_, colour, pic);
        return Render::Ok;
    }
    SwsContext* toRgb = toRgb_.get(w, h, between, w, h, AV_PIX_FMT_BGRA, SWS_POINT, &colour);
    if (!toRgb) return Render::Failed;
    return convertSlices(*toRgb, yuv_->data, yuv_->linesize, h, av_pix_fmt_desc_get(between), pic) ? Render::Ok
                                                                                                   : Render::Failed;
}

bool Blitter::reserveYuv(AVPixelFormat format, int w, int h) {
    if (yuv_ && yuv_->width == w && yuv_->height == h && yuv_->format == format) return true;
    yuv_ = av::makeFrame();
    if (!yuv_) return false;
    yuv_->format = format;
    yuv_->width = w;
    yuv_->height = h;
    if (av_frame_get_buffer(yuv_.get(), 0) < 0) {
        yuv_.reset();
        return false;
    }
    return true;
}

Blitter::Render Blitter::renderHdr(const AVFrame& f, const Colour& colour, const Picture& pic) {
    // Scaled as YUV of 16 bits to the box's size, then tone-mapped.
    const int w = pic.width, h = pic.height;
    const int flags = (w == f.width && h == f.height) ? SWS_POINT
                      : (w < f.width && h < f.height) ? SWS_AREA
                                                      : SWS_BILINEAR;
    if (!reserveYuv(AV_PIX_FMT_YUV444P16, w, h)) return Render::Failed;
    SwsContext* sws = sws_.get(f.width, f.height, AVPixelFormat(f.format), w, h, AV_PIX_FMT_YUV444P16, flags);
    if (!sws) return Render::Failed;
    if (sws_scale(sws, f.data, f.linesize, 0, f.height, yuv_->data, yuv_->linesize) != h) return Render::Failed;
    toneMap_.convert(*yuv_, colour, pic.pixels, pic.stride, w, h);
    return Render::Ok;
}

// Whether the scaler may write straight into `box` of `dst`: the box is
// whole on the screen, its rows are whole blocks of the scaler's and they
// start aligned as its vector code wants them. It then writes exactly the
// box.
bool Blitter::writesStraightInto(const Picture& dst, const Box& box, const Box& clip) {
    return clip == box && box.width() % kScalerBlock == 0 && (dst.stride * 4) % kScalerAlign == 0 &&
           reinterpret_cast<uintptr_t>(dst.row(box.top) + box.left) % kScalerAlign == 0;
}

DrawPath Blitter::draw(const AVFrame& frame, const Picture& dst, const Box& box) {
    const int bw = box.width(), bh = box.height(), sw = frame.width, sh = frame.height;
    if (bw <= 0 || bh <= 0 || sw <= 0 || sh <= 0) return DrawPath::None;
    const Box clip{std::max(box.left, 0), std::max(box.top, 0), std::min(box.right, dst.width),
                   std::min(box.bottom, dst.height)};
    if (clip.width() <= 0 || clip.height() <= 0) return DrawPath::None;
    if (bw == sw && bh == sh) return drawSameSize(frame, dst, box, clip);
    if (bw % sw == 0 && bh % sh == 0) return drawRepeated(frame, dst, box, clip);
    if (writesStraightInto(dst, box, clip) || int64_t(bw) * bh <= kMaxScratchPixels)
        return drawScaled(frame, dst, box, clip);
    return drawNearest(frame, dst, box, clip);
}

DrawPath Blitter::failed(Render r) { return r == Render::Failed ? DrawPath::Failed : DrawPath::None; }

DrawPath Blitter::drawSameSize(const AVFrame& frame, const Picture& dst, const Box& box, const Box& clip) {
    // Our own conversions write exactly the box: straight into it.
    if (clip == box && convertDirect(frame, dst.row(box.top) + box.left, int(dst.stride))) return DrawPath::Copy;
    if (writesStraightInto(dst, box, clip)) {
        const Picture inBox{dst.row(box.top) + box.left, box.width(), box.height(), dst.stride};
        if (Render r = render(frame, inBox); r != Render::Ok) return failed(r);
        return DrawPath::Copy;
    }
    if (clip != box && cutsExactly(frame)) {
        // Only the visible part is converted (a 4K movie on a 1080p
        // screen: a quarter of it), so that every pixel comes out as in
        // the whole picture: from a corner on the chroma's grid (a
        // block's), and as many pixels across and rows, modulo a block,
        // as the whole has (the scaler picks its way of converting by
        // those).
        const int left = (clip.left - box.left) / kScalerBlock * kScalerBlock;
        const int top = (clip.top - box.top) / kScalerBlock * kScalerBlock;
        auto grown = [](int from, int to, int whole) { return to + (whole - (to - from)) % kScalerBlock; };
        const Box cut{box.left + left, box.top + top, grown(left, clip.right - box.left, frame.width) + box.left,
                      grown(top, clip.bottom - box.top, frame.height) + box.top};
        const AVFrame visible = part(frame, left, top, cut.width(), cut.height());
        if (Render r = render(visible, cut.width(), cut.height()); r != Render::Ok) return failed(r);
        copyClipped(scratch_.picture(), cut, clip, dst);
        return DrawPath::Copy;
    }
    if (Render r = render(frame, frame.width, frame.height); r != Render::Ok) return failed(r);
    copyClipped(scratch_.picture(), box, clip, dst);
    return DrawPath::Copy;
}

DrawPath Blitter::drawRepeated(const AVFrame& frame, const Picture& dst, const Box& box, const Box& clip) {
    // Whole multiples: convert a band of source rows at a time at the
    // frame's size, then repeat its pixels. A band stays in the cache
    // between the two, and the scratch holds a band, not the frame.
    const int sw = frame.width, sh = frame.height;
    const int kx = box.width() / sw, ky = box.height() / sh;
    const int firstRow = (clip.top - box.top) / ky, endRow = (clip.bottom - box.top + ky - 1) / ky;
    for (int b0 = firstRow / kBandRows * kBandRows; b0 < endRow; b0 += kBandRows) {
        const int rows = std::min(kBandRows, sh - b0);
        const AVFrame part = band(frame, b0, rows);
        // The last band of another height has a scaler of its own, so that
        // neither is made again for every frame.
        if (rows != kBandRows) std::swap(sws_, swsTail_);
        Render r = render(part, sw, rows);
        if (rows != kBandRows) std::swap(sws_, swsTail_);
        if (r != Render::Ok) return failed(r);
        Picture src = scratch_.picture();
        const int top = std::max(clip.top, box.top + b0 * ky);
        const int bottom = std::min(clip.bottom, box.top + (b0 + rows) * ky);
        for (int y = top; y < bottom;) {
            int sy = (y - box.top) / ky;
            const uint32_t* s = src.row(sy - b0);
            uint32_t* d = dst.row(y);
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
            int repeats = std::min(box.top + (sy + 1) * ky, bottom) - y - 1;
            for (int r = 1; r <= repeats; ++r)
                std::memcpy(dst.row(y + r) + clip.left, d + clip.left, size_t(clip.width()) * 4);
            y += 1 + repeats;
        }
    }
    return DrawPath::Replicate;
}

DrawPath Blitter::drawScaled(const AVFrame& frame, const Picture& dst, const Box& box, const Box& clip) {
    if (writesStraightInto(dst, box, clip)) {
        const Picture inBox{dst.row(box.top) + box.left, box.width(), box.height(), dst.stride};
        if (Render r = render(frame, inBox); r != Render::Ok) return failed(r);
        return DrawPath::Scale;
    }
    if (Render r = render(frame, box.width(), box.height()); r != Render::Ok) return failed(r);
    copyClipped(scratch_.picture(), box, clip, dst);
    return DrawPath::Scale;
}

DrawPath Blitter::drawNearest(const AVFrame& frame, const Picture& dst, const Box& box, const Box& clip) {
    // A huge box mostly off screen: the nearest source pixel for the
    // visible part only.
    const int sw = frame.width, sh = frame.height, bw = box.width(), bh = box.height();
    if (Render r = render(frame, sw, sh); r != Render::Ok) return failed(r);
    Picture src = scratch_.picture();
    for (int y = clip.top; y < clip.bottom; ++y) {
        int sy = int(int64_t(y - box.top) * sh / bh);
        const uint32_t* s = src.row(sy);
        uint32_t* d = dst.row(y);
        for (int x = clip.left; x < clip.right; ++x) d[x] = s[int64_t(x - box.left) * sw / bw];
    }
    return DrawPath::Scale;
}

}  // namespace qms::movies
