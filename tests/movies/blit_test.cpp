// SPDX-License-Identifier: GPL-3.0-or-later
#include "movies/blit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "frames.h"

using namespace qms;
using namespace qms::movies;

namespace {

// A decoded frame of `format` with every byte of every plane set to a
// pattern that converts to no black pixel (palettes included).
av::Frame makeFrame(AVPixelFormat format, int w, int h) {
    av::Frame f = qms::test::blankFrame(format, w, h);
    if (!f) return nullptr;
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    for (int p = 0; p < 4 && f->data[p]; ++p) {
        // Plane 1 of a palette format holds 256 colours of 32 bits, not rows of samples, so the
        // row pattern below must not reach it.
        if (p == 1 && (d->flags & AV_PIX_FMT_FLAG_PAL)) {
            auto* pal = reinterpret_cast<uint32_t*>(f->data[1]);
            // From i = 223 the sum runs past 24 bits, but the carry lands in the top byte, which
            // is set to 0xFF anyway. The colour there is 0x00F0DD, so still not black.
            for (int i = 0; i < 256; ++i) pal[i] = 0xFF000000u | uint32_t(0x203040 + i * 0x010203);
            continue;
        }
        // Planes 1 and 2 may have fewer rows, rounded up: 121 rows of 4:2:0 luma have 61 of
        // chroma. An alpha plane 3 keeps the full height.
        int rows = (p == 1 || p == 2) ? AV_CEIL_RSHIFT(h, d->log2_chroma_h) : h;
        if (d->comp[0].depth == 1) {  // one bit a pixel: all white
            std::fill_n(f->data[0], size_t(f->linesize[0]) * size_t(h), format == AV_PIX_FMT_MONOWHITE ? 0x00 : 0xFF);
            continue;
        }
        for (int y = 0; y < rows; ++y) {
            uint8_t* row = f->data[p] + ptrdiff_t(y) * f->linesize[p];
            if (d->comp[0].depth > 8) {  // samples of 16 bits, in the lower `depth` bits
                // Scales the 8-bit pattern of 60 to 209 up to the sample's depth: with 10 bits the
                // shift is 2 and the values run from 240 to 836.
                int shift = d->comp[0].depth - 8;
                for (int x = 0; x + 1 < f->linesize[p]; x += 2) {
                    int v = (60 + (x * 7 + y * 13) % 150) << shift;
                    bool be = d->flags & AV_PIX_FMT_FLAG_BE;
                    // The flag serves as an index: big-endian puts the low byte at x + 1 and the
                    // high byte at x, little-endian the reverse.
                    row[x + be] = uint8_t(v);
                    row[x + !be] = uint8_t(v >> 8);
                }
            } else {
                for (int x = 0; x < f->linesize[p]; ++x) row[x] = uint8_t(60 + (x * 7 + y * 13) % 150);
            }
        }
    }
    return f;
}

// The top byte is not zero, while drawn pixels are held to 0xFFFFFF or less, so a properly formed
// stray pixel cannot pass for a guard.
constexpr uint32_t kGuard = 0xA5C3E10Fu;
constexpr size_t kGuardPixels = 4096;  // more than any overrun by a row's worth of pixels

// An exact-size picture (rows exactly `width` apart) with guard pixels
// before and after it.
struct GuardedPicture {
    int width, height;
    std::vector<uint32_t> memory;
    GuardedPicture(int w, int h) : width(w), height(h), memory(kGuardPixels * 2 + size_t(w) * size_t(h), 0) {
        std::fill_n(memory.begin(), kGuardPixels, kGuard);
        std::fill_n(memory.end() - kGuardPixels, kGuardPixels, kGuard);
    }
    Picture picture() { return Picture{memory.data() + kGuardPixels, width, height, width}; }
    uint32_t at(int x, int y) const { return memory[kGuardPixels + size_t(y) * size_t(width) + x]; }
    size_t guardsHit() const {
        auto hit = [](uint32_t v) { return v != kGuard; };
        return size_t(std::count_if(memory.begin(), memory.begin() + kGuardPixels, hit) +
                      std::count_if(memory.end() - kGuardPixels, memory.end(), hit));
    }
};

// Every pixel format the saver's decoders give, and a few more.
const AVPixelFormat kFormats[] = {
    AV_PIX_FMT_RGB24,     AV_PIX_FMT_BGR24,     AV_PIX_FMT_RGB555BE, AV_PIX_FMT_RGB555LE,    AV_PIX_FMT_ARGB,
    AV_PIX_FMT_BGRA,      AV_PIX_FMT_PAL8,      AV_PIX_FMT_GRAY8,    AV_PIX_FMT_YUV420P,     AV_PIX_FMT_YUVJ420P,
    AV_PIX_FMT_YUV422P,   AV_PIX_FMT_YUVJ422P,  AV_PIX_FMT_YUV444P,  AV_PIX_FMT_YUVJ444P,    AV_PIX_FMT_YUV410P,
    AV_PIX_FMT_UYVY422,   AV_PIX_FMT_YUYV422,   AV_PIX_FMT_NV12,     AV_PIX_FMT_YUV420P10LE, AV_PIX_FMT_YUVA420P,
    AV_PIX_FMT_MONOWHITE, AV_PIX_FMT_MONOBLACK, AV_PIX_FMT_RGB48BE,  AV_PIX_FMT_BGR0,
};

}  // namespace

// Every pixel format the saver's decoders give, at widths that are not
// multiples of the scaler's block sizes (and one that is, which the scaler
// draws straight into the destination), drawn at every size the saver uses
// into pictures of exactly the destination's size: nothing is written
// outside the picture, nothing outside the box changes, and every pixel of
// the box is drawn.
TEST(Blitter, WritesOnlyInsideItsBox) {
    const auto& formats = kFormats;
    struct Size {
        int w, h;
    } sizes[] = {
        {161, 121}, {563, 320}, {568, 320}, {570, 476}, {636, 357},
        {641, 480}, {17, 3},    {320, 240}, {640, 360}};  // the last twice the width of a quarter of the stage
    struct Placement {
        const char* what;
        // The destination's size and the box, from the movie's size.
        int (*destW)(int w);
        int (*destH)(int h);
        Box (*box)(int w, int h);
    } placements[] = {
        {"own size, exact picture", [](int w) { return w; }, [](int h) { return h; },
         [](int w, int h) {
             return Box{0, 0, w, h};
         }},
        {"own size, centred on the stage", [](int) { return 640; }, [](int) { return 480; },
         [](int w, int h) {
             int x = (640 - w) / 2, y = (480 - h) / 2;
             return Box{x, y, x + w, y + h};
         }},
        {"double size, exact picture", [](int w) { return 2 * w; }, [](int h) { return 2 * h; },
         [](int w, int h) {
             return Box{0, 0, 2 * w, 2 * h};
         }},
        {"scaled to the whole stage", [](int) { return 640; }, [](int) { return 480; },
         [](int, int) {
             return Box{0, 0, 640, 480};
         }},
        {"scaled into a quarter", [](int) { return 640; }, [](int) { return 480; },
         [](int, int) {
             return Box{320, 240, 640, 480};
         }},
        {"scaled into the middle, whole blocks", [](int) { return 640; }, [](int) { return 480; },
         [](int, int) {
             return Box{160, 120, 480, 360};
         }},
        {"odd scaled size, exact picture", [](int w) { return w * 3 / 2 + 1; }, [](int h) { return h * 3 / 2 + 1; },
         [](int w, int h) {
             return Box{0, 0, w * 3 / 2 + 1, h * 3 / 2 + 1};
         }},
        {"own size, cut by the bottom right", [](int) { return 640; }, [](int) { return 480; },
         [](int w, int h) {
             return Box{640 - w / 2, 480 - h / 2, 640 - w / 2 + w, 480 - h / 2 + h};
         }},
        {"scaled, cut by the top left", [](int) { return 640; }, [](int) { return 480; },
         [](int w, int h) {
             return Box{-w / 3, -h / 3, w, h};
         }},
        {"double, cut by the right", [](int) { return 640; }, [](int) { return 480; },
         [](int w, int h) {
             return Box{101, 0, 101 + 2 * w, 2 * h};
         }},
    };
    av::quietLogging();
    Blitter blitter;
    for (AVPixelFormat format : formats)
        for (const Size& size : sizes) {
            av::Frame frame = makeFrame(format, size.w, size.h);
            ASSERT_TRUE(frame);
            for (const Placement& place : placements) {
                SCOPED_TRACE(std::string(av_get_pix_fmt_name(format)) + " " + std::to_string(size.w) + "x" +
                             std::to_string(size.h) + ", " + place.what);
                GuardedPicture dst(place.destW(size.w), place.destH(size.h));
                Box box = place.box(size.w, size.h);
                DrawPath how = blitter.draw(*frame, dst.picture(), box);
                EXPECT_NE(how, DrawPath::None);
                EXPECT_EQ(dst.guardsHit(), 0u) << "pixels written outside the picture";
                int outside = 0, undrawn = 0;
                for (int y = 0; y < dst.height; ++y)
                    for (int x = 0; x < dst.width; ++x) {
                        uint32_t v = dst.at(x, y);
                        if (x >= box.left && x < box.right && y >= box.top && y < box.bottom)
                            undrawn += v == 0 || v > 0xFFFFFF;
                        else
                            outside += v != 0;
                    }
                EXPECT_EQ(outside, 0) << "pixels changed outside the box";
                EXPECT_EQ(undrawn, 0) << "pixels of the box left black or with a top byte";
                if (HasFailure()) return;
            }
        }
}

// A picture at its own size cut by the picture's edges, on any side and by
// odd amounts, shows exactly the pixels the whole picture has there: the
// visible part converted alone keeps each pixel's chroma and colour.
TEST(Blitter, CutPictureShowsTheWholePicturesPixels) {
    struct Cut {
        int left, top;  // where the picture's corner lies on a 200x120 destination
    } cuts[] = {{-1, -1}, {-37, -3}, {-6, 0}, {0, -5}, {13, 7}, {-51, 27}, {77, -66}};
    av::quietLogging();
    Blitter whole, cut;
    for (AVPixelFormat format : kFormats) {
        av::Frame frame = makeFrame(format, 250, 150);
        ASSERT_TRUE(frame);
        GuardedPicture ref(250, 150);
        ASSERT_EQ(whole.draw(*frame, ref.picture(), Box{0, 0, 250, 150}), DrawPath::Copy);
        for (const Cut& c : cuts) {
            SCOPED_TRACE(std::string(av_get_pix_fmt_name(format)) + " at " + std::to_string(c.left) + "," +
                         std::to_string(c.top));
            GuardedPicture dst(200, 120);
            ASSERT_EQ(cut.draw(*frame, dst.picture(), Box{c.left, c.top, c.left + 250, c.top + 150}), DrawPath::Copy);
            EXPECT_EQ(dst.guardsHit(), 0u);
            int wrong = 0;
            for (int y = std::max(c.top, 0); y < std::min(c.top + 150, 120); ++y)
                for (int x = std::max(c.left, 0); x < std::min(c.left + 250, 200); ++x)
                    wrong += dst.at(x, y) != ref.at(x - c.left, y - c.top);
            EXPECT_EQ(wrong, 0);
        }
    }
}

// Every value of the 16-bit RGB formats, drawn at its own size, comes out
// with each component's bits repeated into the low bits (so that full
// intensity is 0xFF, not 0xF8), in either byte order.
TEST(Blitter, ConvertsEvery16BitPixelExactly) {
    struct Format {
        AVPixelFormat format;
        int greenBits;
        bool bigEndian;
    } formats[] = {{AV_PIX_FMT_RGB555LE, 5, false},
                   {AV_PIX_FMT_RGB555BE, 5, true},
                   {AV_PIX_FMT_RGB565LE, 6, false},
                   {AV_PIX_FMT_RGB565BE, 6, true}};
    auto widen = [](uint32_t v, int bits) { return (v << (8 - bits)) | (v >> (2 * bits - 8)); };
    Blitter blitter;
    for (const Format& fmt : formats) {
        SCOPED_TRACE(av_get_pix_fmt_name(fmt.format));
        av::Frame frame = av::makeFrame();
        frame->format = fmt.format;
        frame->width = 256;
        frame->height = 256;
        ASSERT_GE(av_frame_get_buffer(frame.get(), 0), 0);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                uint8_t* p = frame->data[0] + ptrdiff_t(y) * frame->linesize[0] + 2 * x;
                uint16_t v = uint16_t(y * 256 + x);
                p[fmt.bigEndian] = uint8_t(v);
                p[!fmt.bigEndian] = uint8_t(v >> 8);
            }
        GuardedPicture dst(256, 256);
        ASSERT_EQ(blitter.draw(*frame, dst.picture(), Box{0, 0, 256, 256}), DrawPath::Copy);
        int wrong = 0;
        for (uint32_t v = 0; v < 65536; ++v) {
            int g = fmt.greenBits;
            uint32_t r = (v >> (5 + g)) & 31, gr = (v >> 5) & ((1u << g) - 1), b = v & 31;
            uint32_t want = (widen(r, 5) << 16) | (widen(gr, g) << 8) | widen(b, 5);
            uint32_t got = dst.at(int(v % 256), int(v / 256));
            if (got != want && ++wrong <= 3)
                ADD_FAILURE() << std::hex << "pixel 0x" << v << ": 0x" << got << ", want 0x" << want;
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(dst.guardsHit(), 0u);
    }
}

// A flat YUV picture scaled into a box keeps its colour: BT.601, limited
// range for the YUV formats and full range for the JPEG ones, whatever the
// chroma layout and whichever way the picture is converted.
TEST(Blitter, ScaledYuvKeepsItsColour) {
    const AVPixelFormat formats[] = {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUVJ422P,
                                     AV_PIX_FMT_YUV444P, AV_PIX_FMT_YUVJ444P, AV_PIX_FMT_YUV410P, AV_PIX_FMT_NV12};
    struct Colour {
        uint8_t y, u, v;
    } colours[] = {{16, 128, 128}, {235, 128, 128}, {81, 90, 240}, {145, 54, 34}, {41, 240, 110}, {200, 20, 200}};
    const Box boxes[] = {
        {0, 0, 640, 480}, {0, 0, 100, 75}, {3, 5, 333, 250}, {7, 9, 95, 81}};  // the last half the width
    Blitter blitter;
    for (AVPixelFormat format : formats) {
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
        bool full = std::string(av_get_pix_fmt_name(format)).rfind("yuvj", 0) == 0;
        for (const Colour& c : colours) {
            av::Frame f = av::makeFrame();
            f->format = format;
            f->width = 176;
            f->height = 144;
            ASSERT_GE(av_frame_get_buffer(f.get(), 0), 0);
            int ch = AV_CEIL_RSHIFT(f->height, d->log2_chroma_h), cw = AV_CEIL_RSHIFT(f->width, d->log2_chroma_w);
            for (int y = 0; y < f->height; ++y)
                std::fill_n(f->data[0] + ptrdiff_t(y) * f->linesize[0], f->width, c.y);
            for (int y = 0; y < ch; ++y) {
                if (format == AV_PIX_FMT_NV12) {
                    uint8_t* row = f->data[1] + ptrdiff_t(y) * f->linesize[1];
                    for (int x = 0; x < cw; ++x) row[2 * x] = c.u, row[2 * x + 1] = c.v;
                } else {
                    std::fill_n(f->data[1] + ptrdiff_t(y) * f->linesize[1], cw, c.u);
                    std::fill_n(f->data[2] + ptrdiff_t(y) * f->linesize[2], cw, c.v);
                }
            }
            double yy = full ? c.y : (c.y - 16) * 255.0 / 219.0, k = full ? 1.0 : 255.0 / 224.0;
            double u = (c.u - 128) * k, v = (c.v - 128) * k;
            double want[3] = {yy + 1.402 * v, yy - 0.344136 * u - 0.714136 * v, yy + 1.772 * u};
            for (const Box& box : boxes) {
                SCOPED_TRACE(std::string(av_get_pix_fmt_name(format)) + " Y " + std::to_string(c.y) + " U " +
                             std::to_string(c.u) + " V " + std::to_string(c.v) + " into " +
                             std::to_string(box.width()) + "x" + std::to_string(box.height()));
                GuardedPicture dst(640, 480);
                ASSERT_EQ(blitter.draw(*f, dst.picture(), box), DrawPath::Scale);
                uint32_t got = dst.at((box.left + box.right) / 2, (box.top + box.bottom) / 2);
                for (int i = 0; i < 3; ++i) {
                    int component = int((got >> (16 - 8 * i)) & 0xFF);
                    EXPECT_NEAR(component, std::clamp(want[i], 0.0, 255.0), 2.5) << "component "
                                                                                 << "RGB"[i];
                }
                EXPECT_EQ(got >> 24, 0u);
            }
        }
    }
}
