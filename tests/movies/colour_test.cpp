// SPDX-License-Identifier: GPL-3.0-or-later
#include "movies/colour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "frames.h"
#include "movies/blit.h"

extern "C" {
#include <libavutil/mastering_display_metadata.h>
#include <libavutil/pixdesc.h>
}

using namespace qms;
using namespace qms::movies;

// What a frame's tags and size make of its colour.
TEST(Colour, TagsDecideAndUntaggedPicturesAreGuessedAsPlayersDo) {
    struct Row {
        const char* what;
        AVPixelFormat format;
        int w, h;
        AVColorSpace space;
        AVColorRange range;
        AVColorTransferCharacteristic trc;
        AVColorSpace matrix;
        bool full;
        Transfer transfer;
    } rows[] = {
        {"SD untagged", AV_PIX_FMT_YUV420P, 720, 576, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED,
         AVCOL_TRC_UNSPECIFIED, AVCOL_SPC_SMPTE170M, false, Transfer::Sdr},
        {"wider than 1024", AV_PIX_FMT_YUV420P, 1025, 400, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED,
         AVCOL_TRC_UNSPECIFIED, AVCOL_SPC_BT709, false, Transfer::Sdr},
        {"taller than 576", AV_PIX_FMT_YUV420P, 1024, 577, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED,
         AVCOL_TRC_UNSPECIFIED, AVCOL_SPC_BT709, false, Transfer::Sdr},
        {"HD tagged BT.601", AV_PIX_FMT_YUV420P, 1920, 1080, AVCOL_SPC_BT470BG, AVCOL_RANGE_MPEG, AVCOL_TRC_BT709,
         AVCOL_SPC_BT470BG, false, Transfer::Sdr},
        {"SD tagged BT.709, full", AV_PIX_FMT_YUV420P, 640, 480, AVCOL_SPC_BT709, AVCOL_RANGE_JPEG, AVCOL_TRC_BT709,
         AVCOL_SPC_BT709, true, Transfer::Sdr},
        {"JPEG, HD", AV_PIX_FMT_YUVJ422P, 1920, 1080, AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED,
         AVCOL_TRC_UNSPECIFIED, AVCOL_SPC_SMPTE170M, true, Transfer::Sdr},
        {"240M", AV_PIX_FMT_YUV420P, 1920, 1080, AVCOL_SPC_SMPTE240M, AVCOL_RANGE_MPEG, AVCOL_TRC_SMPTE240M,
         AVCOL_SPC_SMPTE240M, false, Transfer::Sdr},
        {"FCC", AV_PIX_FMT_YUV420P, 640, 480, AVCOL_SPC_FCC, AVCOL_RANGE_MPEG, AVCOL_TRC_GAMMA22, AVCOL_SPC_FCC,
         false, Transfer::Sdr},
        {"an unknown matrix is guessed", AV_PIX_FMT_YUV420P, 1920, 1080, AVCOL_SPC_YCGCO, AVCOL_RANGE_MPEG,
         AVCOL_TRC_BT709, AVCOL_SPC_BT709, false, Transfer::Sdr},
        {"BT.2020 constant luminance as non-constant", AV_PIX_FMT_YUV420P10LE, 3840, 2160, AVCOL_SPC_BT2020_CL,
         AVCOL_RANGE_MPEG, AVCOL_TRC_BT2020_10, AVCOL_SPC_BT2020_NCL, false, Transfer::Sdr},
        {"PQ", AV_PIX_FMT_YUV420P10LE, 3840, 2160, AVCOL_SPC_BT2020_NCL, AVCOL_RANGE_MPEG, AVCOL_TRC_SMPTE2084,
         AVCOL_SPC_BT2020_NCL, false, Transfer::Pq},
        {"HLG", AV_PIX_FMT_YUV420P10LE, 1920, 1080, AVCOL_SPC_BT2020_NCL, AVCOL_RANGE_MPEG, AVCOL_TRC_ARIB_STD_B67,
         AVCOL_SPC_BT2020_NCL, false, Transfer::Hlg},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        AVFrame f{};
        f.format = r.format;
        f.width = r.w;
        f.height = r.h;
        f.colorspace = r.space;
        f.color_range = r.range;
        f.color_trc = r.trc;
        f.color_primaries = AVCOL_PRI_BT2020;
        const Colour c = colourOf(f);
        EXPECT_EQ(c.matrix, r.matrix);
        EXPECT_EQ(c.fullRange, r.full);
        EXPECT_EQ(c.transfer, r.transfer);
    }
    EXPECT_TRUE(hasYuvColour(AV_PIX_FMT_NV12));
    for (AVPixelFormat f : {AV_PIX_FMT_RGB24, AV_PIX_FMT_PAL8, AV_PIX_FMT_GRAY8, AV_PIX_FMT_RGB555BE,
                            AV_PIX_FMT_XYZ12LE, AV_PIX_FMT_BAYER_RGGB8})
        EXPECT_FALSE(hasYuvColour(f)) << av_get_pix_fmt_name(f);
}

// HDR pictures take their peak from the movie's light levels, else 1000 cd/m2.
TEST(Colour, HdrPeakComesFromTheLightLevels) {
    movies::av::Frame f = qms::test::blankFrame(AV_PIX_FMT_YUV420P10LE, 64, 32);
    ASSERT_TRUE(f);
    f->color_trc = AVCOL_TRC_SMPTE2084;
    EXPECT_FLOAT_EQ(colourOf(*f).peak, 10);
    AVContentLightMetadata* light = av_content_light_metadata_create_side_data(f.get());
    ASSERT_TRUE(light);
    light->MaxCLL = 4000;
    EXPECT_FLOAT_EQ(colourOf(*f).peak, 40);
}

namespace {

// A flat frame of `format` whose every pixel is the YUV of 8-bit `y`, `u`,
// `v` (deeper formats get the same numbers shifted up).
movies::av::Frame flatFrame(AVPixelFormat format, int w, int h, int y, int u, int v) {
    movies::av::Frame f = qms::test::blankFrame(format, w, h);
    if (!f) return f;
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    const int shift = d->comp[0].depth - 8;
    for (int p = 0; p < 3; ++p) {
        const int rows = p ? AV_CEIL_RSHIFT(h, d->log2_chroma_h) : h;
        const int cols = p ? AV_CEIL_RSHIFT(w, d->log2_chroma_w) : w;
        const int value = (p == 0 ? y : p == 1 ? u : v) << shift;
        for (int r = 0; r < rows; ++r) {
            uint8_t* row = f->data[p] + ptrdiff_t(r) * f->linesize[p];
            for (int x = 0; x < cols; ++x) {
                if (shift) {
                    const uint16_t s = uint16_t(value);
                    std::memcpy(row + 2 * x, &s, 2);
                } else {
                    row[x] = uint8_t(value);
                }
            }
        }
    }
    return f;
}

// The RGB a matrix and range make of Y, U, V, from the matrix's own weights.
void expectedRgb(double kr, double kb, bool full, int y, int u, int v, int out[3]) {
    const double kg = 1 - kr - kb;
    const double Y = full ? y / 255.0 : (y - 16) / 219.0;
    const double U = full ? (u - 128) / 255.0 : (u - 128) / 224.0, V = full ? (v - 128) / 255.0 : (v - 128) / 224.0;
    const double r = Y + 2 * (1 - kr) * V, b = Y + 2 * (1 - kb) * U, g = (Y - kr * r - kb * b) / kg;
    const double rgb[3] = {r, g, b};
    for (int i = 0; i < 3; ++i) out[i] = int(std::lround(std::clamp(rgb[i], 0.0, 1.0) * 255));
}

}  // namespace

// A flat green of each matrix and range, in 8-bit and 10-bit, 4:2:0 and
// 4:4:4, drawn by every path (its own size, a whole multiple, half across
// and down, and an odd size): the colour the matrix's weights give.
TEST(Colour, EveryDrawingPathConvertsWithTheFramesMatrixAndRange) {
    struct Matrix {
        AVColorSpace space;
        double kr, kb;
    } matrices[] = {{AVCOL_SPC_BT470BG, 0.299, 0.114},
                    {AVCOL_SPC_BT709, 0.2126, 0.0722},
                    {AVCOL_SPC_SMPTE240M, 0.212, 0.087},
                    {AVCOL_SPC_FCC, 0.30, 0.11},
                    {AVCOL_SPC_BT2020_NCL, 0.2627, 0.0593}};
    const AVPixelFormat formats[] = {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV444P, AV_PIX_FMT_YUV420P10LE,
                                     AV_PIX_FMT_YUV422P};
    const int w = 96, h = 64;
    struct Path {
        const char* what;
        int bw, bh;
        DrawPath path;
    } paths[] = {{"own size", w, h, DrawPath::Copy},
                 {"twice", 2 * w, 2 * h, DrawPath::Replicate},
                 {"half", w / 2, h / 2, DrawPath::Scale},
                 {"odd", 133, 77, DrawPath::Scale}};
    const int y = 120, u = 70, v = 60;  // a green
    Blitter blitter;
    for (const Matrix& m : matrices)
        for (bool full : {false, true})
            for (AVPixelFormat format : formats) {
                SCOPED_TRACE(std::string(av_color_space_name(m.space)) + (full ? " full " : " limited ") +
                             av_get_pix_fmt_name(format));
                movies::av::Frame f = flatFrame(format, w, h, y, u, v);
                ASSERT_TRUE(f);
                f->colorspace = m.space;
                f->color_range = full ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
                int want[3];
                expectedRgb(m.kr, m.kb, full, y, u, v, want);
                for (const Path& p : paths) {
                    SCOPED_TRACE(p.what);
                    host::Framebuffer fb(p.bw, p.bh);
                    ASSERT_EQ(blitter.draw(*f, fb, Box{0, 0, p.bw, p.bh}), p.path);
                    const uint32_t c = fb.at(p.bw / 2, p.bh / 2);
                    const int got[3] = {int(c >> 16) & 0xFF, int(c >> 8) & 0xFF, int(c) & 0xFF};
                    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 2) << "channel " << i;
                }
            }
}

// Untagged pictures of a size guessed high definition keep that guess when
// they are drawn a band of rows at a time (a band alone is not that tall).
TEST(Colour, BandsOfAnUntaggedHdPictureKeepItsGuess) {
    movies::av::Frame f = flatFrame(AV_PIX_FMT_YUV420P, 1024, 720, 120, 70, 60);
    ASSERT_TRUE(f);
    int want[3];
    expectedRgb(0.2126, 0.0722, false, 120, 70, 60, want);
    Blitter blitter;
    for (int k : {1, 2}) {
        host::Framebuffer fb(1024 * k, 720 * k);
        blitter.draw(*f, fb, Box{0, 0, 1024 * k, 720 * k});
        const uint32_t c = fb.at(100, 100);
        EXPECT_NEAR(int(c >> 8) & 0xFF, want[1], 2) << "at " << k << " times";
    }
}
