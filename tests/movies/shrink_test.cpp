// SPDX-License-Identifier: GPL-3.0-or-later
#include "movies/shrink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "frames.h"

using namespace qms::movies;
using qms::test::blankFrame;

namespace {

int planeWidth(const AVFrame& f, int p) {
    return p ? AV_CEIL_RSHIFT(f.width, av_pix_fmt_desc_get(AVPixelFormat(f.format))->log2_chroma_w) : f.width;
}
int planeHeight(const AVFrame& f, int p) {
    return p ? AV_CEIL_RSHIFT(f.height, av_pix_fmt_desc_get(AVPixelFormat(f.format))->log2_chroma_h) : f.height;
}

// Smooth gradients with a fine ripple and a few hard edges, different on
// each plane.
void paint(AVFrame& f) {
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < planeHeight(f, p); ++y)
            for (int x = 0; x < planeWidth(f, p); ++x) {
                double v =
                    128 + 90 * std::sin(x * 0.05 + p) * std::cos(y * 0.031 - p) + 20 * std::sin(x * 1.3 + y * 0.7);
                if ((x / 37 + y / 23 + p) % 5 == 0) v = p == 1 ? 16 : 240;
                f.data[p][ptrdiff_t(y) * f.linesize[p] + x] = uint8_t(std::clamp(v, 0.0, 255.0));
            }
}

// The plane's value at output (x, y), computed the long way: across, the
// mean of the pixels the output covers; down, the exact area average of the
// source rows it covers, or linear interpolation between the two rows
// nearest its centre where the rows grow.
double expected(const AVFrame& src, int p, int x, int y, int outW, int outH) {
    const int w = planeWidth(src, p), h = planeHeight(src, p), k = w / outW;
    auto across = [&](int row) {
        double sum = 0;
        for (int i = 0; i < k; ++i) sum += src.data[p][ptrdiff_t(row) * src.linesize[p] + k * x + i];
        return sum / k;
    };
    const double scale = double(h) / outH;
    if (h >= outH) {
        double top = y * scale, bottom = top + scale, sum = 0;
        for (int row = int(top); row < h && row < bottom; ++row)
            sum += across(row) * (std::min<double>(row + 1, bottom) - std::max<double>(row, top));
        return sum / scale;
    }
    double centre = std::clamp((y + 0.5) * scale - 0.5, 0.0, double(h - 1));
    int row = int(centre);
    double part = centre - row;
    return part == 0 ? across(row) : across(row) * (1 - part) + across(row + 1) * part;
}

}  // namespace

// Every plane of every picture the saver shrinks this way comes out close
// to the exact averages (the weights are 128ths, so a row edge from 16 to
// 240 may come out a level and a half off, and the mean error stays under
// half a level), and nothing outside a plane's rows is written.
TEST(ShrinkYuv, MatchesTheExactAverages) {
    struct Case {
        AVPixelFormat from;
        int w, h;
        AVPixelFormat to;
        int outW, outH;
    } cases[] = {
        {AV_PIX_FMT_YUV420P, 1280, 720, AV_PIX_FMT_YUV422P, 640, 480},    // chroma rows grow
        {AV_PIX_FMT_YUVJ420P, 1280, 960, AV_PIX_FMT_YUVJ422P, 640, 480},  // exact halves
        {AV_PIX_FMT_YUV422P, 1280, 1440, AV_PIX_FMT_YUV422P, 640, 480},   // three rows to one
        {AV_PIX_FMT_YUV444P, 1282, 723, AV_PIX_FMT_YUV444P, 641, 481},    // odd widths: the tail
        {AV_PIX_FMT_YUV410P, 640, 480, AV_PIX_FMT_YUV422P, 320, 300},     // chroma kept across
        {AV_PIX_FMT_YUVA420P, 352, 288, AV_PIX_FMT_YUV422P, 176, 144},    // the alpha plane left out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(av_get_pix_fmt_name(c.from)) + " " + std::to_string(c.w) + "x" +
                     std::to_string(c.h));
        av::Frame src = blankFrame(c.from, c.w, c.h);
        av::Frame dst = blankFrame(c.to, c.outW, c.outH);
        ASSERT_TRUE(src && dst);
        paint(*src);
        for (int p = 0; p < 3; ++p) std::memset(dst->data[p], 0xA5, size_t(dst->linesize[p]) * planeHeight(*dst, p));
        ASSERT_TRUE(shrinkYuv(*src, *dst));
        for (int p = 0; p < 3; ++p) {
            const int ow = planeWidth(*dst, p), oh = planeHeight(*dst, p);
            int off = 0, untouched = 0;
            double worst = 0, total = 0;
            for (int y = 0; y < oh; ++y) {
                const uint8_t* row = dst->data[p] + ptrdiff_t(y) * dst->linesize[p];
                for (int x = 0; x < ow; ++x) {
                    double d = std::abs(row[x] - expected(*src, p, x, y, ow, oh));
                    worst = std::max(worst, d);
                    total += d;
                    off += d > 1.5;
                }
                for (int x = ow; x < dst->linesize[p]; ++x) untouched += row[x] != 0xA5;
            }
            EXPECT_EQ(off, 0) << "plane " << p << ": worst difference " << worst;
            EXPECT_LT(total / (double(ow) * oh), 0.5) << "plane " << p;
            EXPECT_EQ(untouched, 0) << "plane " << p << ": bytes written past the rows";
        }
    }
}

// What it does not do it declines, leaving the target as it was, for the
// scaler to do.
TEST(ShrinkYuv, DeclinesWhatItDoesNotDo) {
    struct Case {
        const char* what;
        AVPixelFormat from;
        int w, h;
        AVPixelFormat to;
        int outW, outH;
    } cases[] = {
        {"three times as wide", AV_PIX_FMT_YUV420P, 1920, 1080, AV_PIX_FMT_YUV422P, 640, 480},
        {"not a whole multiple across", AV_PIX_FMT_YUV420P, 1278, 720, AV_PIX_FMT_YUV422P, 640, 480},
        {"chroma not halved with the picture", AV_PIX_FMT_YUV420P, 1282, 720, AV_PIX_FMT_YUV422P, 641, 480},
        {"rows shrunk more than three times", AV_PIX_FMT_YUV420P, 1280, 1456, AV_PIX_FMT_YUV422P, 640, 480},
        {"interleaved chroma", AV_PIX_FMT_NV12, 1280, 720, AV_PIX_FMT_YUV422P, 640, 480},
        {"10-bit samples", AV_PIX_FMT_YUV420P10LE, 1280, 720, AV_PIX_FMT_YUV422P, 640, 480},
        {"RGB", AV_PIX_FMT_BGR0, 1280, 720, AV_PIX_FMT_YUV422P, 640, 480},
        {"into a picture with alpha", AV_PIX_FMT_YUV420P, 1280, 720, AV_PIX_FMT_YUVA420P, 640, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        av::Frame src = blankFrame(c.from, c.w, c.h);
        av::Frame dst = blankFrame(c.to, c.outW, c.outH);
        ASSERT_TRUE(src && dst);
        std::memset(dst->data[0], 0xA5, size_t(dst->linesize[0]) * c.outH);
        EXPECT_FALSE(shrinkYuv(*src, *dst));
        EXPECT_EQ(dst->data[0][0], 0xA5);
        EXPECT_EQ(dst->data[0][ptrdiff_t(c.outH - 1) * dst->linesize[0] + c.outW - 1], 0xA5);
    }
}
