// SPDX-License-Identifier: GPL-3.0-or-later
#include "movies/orientation.h"

#include <gtest/gtest.h>

#include <vector>

#include "frames.h"

using namespace qms::movies;

namespace {

// A display matrix as a track header holds it: a point (x, y) of the stored
// picture goes to (a x + c y, b x + d y), y downwards, in 16.16.
std::vector<int32_t> matrix(int32_t a, int32_t b, int32_t c, int32_t d) { return {a, b, 0, c, d, 0, 0, 0, 1 << 30}; }
constexpr int32_t k1 = 1 << 16;

}  // namespace

TEST(Orientation, ReadsRightAnglesAndMirrorsFromTheDisplayMatrix) {
    struct Row {
        std::vector<int32_t> m;
        const char* want;
    } rows[] = {
        {matrix(k1, 0, 0, k1), "upright"},
        // A phone's movie to be turned clockwise (the top row becomes the right column).
        {matrix(0, k1, -k1, 0), "turned 90"},
        {matrix(-k1, 0, 0, -k1), "turned 180"},
        {matrix(0, -k1, k1, 0), "turned 270"},
        {matrix(-k1, 0, 0, k1), "mirrored"},
        {matrix(0, -k1, -k1, 0), "mirrored, turned 90"},
        {matrix(k1, 0, 0, -k1), "mirrored, turned 180"},
        {matrix(0, k1, k1, 0), "mirrored, turned 270"},
        // Within a degree of a right angle (90.4 degrees), as rounding leaves it.
        {matrix(-457, 65534, -65534, -457), "turned 90"},
        // 30 degrees, a scale alone, nothing at all: as stored.
        {matrix(56756, 32768, -32768, 56756), "upright"},
        {matrix(2 * k1, 0, 0, 3 * k1), "upright"},
        {std::vector<int32_t>(9, 0), "upright"},
    };
    for (const Row& r : rows) {
        Orientation o = Orientation::fromDisplayMatrix(r.m.data());
        EXPECT_EQ(o.describe(), r.want) << r.want;
        EXPECT_EQ(o.upright(), std::string(r.want) == "upright") << r.want;
    }
}

namespace {

// A 3 x 2 stored picture, pixels 1 to 6 row after row:
//   1 2 3
//   4 5 6
std::vector<uint32_t> stored() { return {1, 2, 3, 4, 5, 6}; }

// `o` turns the stored picture into a w x h one (of a larger screen, at
// (1, 1)); its pixels row after row.
std::vector<uint32_t> turned(Orientation o, int w, int h) {
    std::vector<uint32_t> src = stored();
    std::vector<uint32_t> screen(size_t(w + 2) * size_t(h + 2), 0);
    const Picture s{src.data(), 3, 2, 3}, d{screen.data(), w + 2, h + 2, w + 2};
    const Box box{1, 1, 1 + w, 1 + h};
    turnInto(s, 0, 0, 3, 2, o, d, box, box);
    std::vector<uint32_t> out;
    for (int y = 0; y < h + 2; ++y)
        for (int x = 0; x < w + 2; ++x)
            if (box.contains(x, y))
                out.push_back(d.row(y)[x]);
            else
                EXPECT_EQ(d.row(y)[x], 0u) << "written outside the box at " << x << ", " << y;
    return out;
}

}  // namespace

TEST(Orientation, TurnsEachPixelWhereItsOrientationSays) {
    struct Row {
        Orientation o;
        int w, h;  // shown
        std::vector<uint32_t> want;
    } rows[] = {
        {{false, false, false}, 3, 2, {1, 2, 3, 4, 5, 6}},
        {{false, true, false}, 3, 2, {3, 2, 1, 6, 5, 4}},  // mirrored
        {{false, true, true}, 3, 2, {6, 5, 4, 3, 2, 1}},   // turned 180
        {{false, false, true}, 3, 2, {4, 5, 6, 1, 2, 3}},  // mirrored, turned 180: upside down
        {{true, false, true}, 2, 3, {4, 1, 5, 2, 6, 3}},   // turned 90: the left column on top
        {{true, true, false}, 2, 3, {3, 6, 2, 5, 1, 4}},   // turned 270
        {{true, true, true}, 2, 3, {6, 3, 5, 2, 4, 1}},    // mirrored, turned 90
        {{true, false, false}, 2, 3, {1, 4, 2, 5, 3, 6}},  // mirrored, turned 270
    };
    for (const Row& r : rows) EXPECT_EQ(turned(r.o, r.w, r.h), r.want) << r.o.describe();
}

TEST(Orientation, ATurnedFrameCutByTheScreenShowsTheSamePixels) {
    // A frame of 130 x 200 distinct pixels, drawn turned at its size into a
    // box hanging off the left and bottom edges of a small screen: the
    // screen shows what the same box shows on a screen that holds it all.
    const int w = 130, h = 200;
    qms::movies::av::Frame f = qms::test::blankFrame(AV_PIX_FMT_RGB24, w, h);
    ASSERT_TRUE(f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = f->data[0] + y * f->linesize[0] + 3 * x;
            p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t(x + y);
        }
    for (Orientation o : {Orientation{true, false, true}, Orientation{true, true, false},
                          Orientation{false, true, true}, Orientation{false, true, false}}) {
        const int sw = o.transpose ? h : w, sh = o.transpose ? w : h;
        Blitter blitter;
        TurnedBlitter turner;
        qms::host::Framebuffer all(sw + 100, sh + 100), small(150, 100);
        const Box box{-40, 10, -40 + sw, 10 + sh};
        ASSERT_EQ(turner.draw(blitter, *f, o, Picture::of(all), box.offset(50, 50)), DrawPath::Copy) << o.describe();
        ASSERT_EQ(turner.draw(blitter, *f, o, Picture::of(small), box), DrawPath::Copy) << o.describe();
        int wrong = 0;
        for (int y = 0; y < small.height; ++y)
            for (int x = 0; x < small.width; ++x)
                wrong += small.at(x, y) != (box.contains(x, y) ? all.at(x + 50, y + 50) : 0u);
        EXPECT_EQ(wrong, 0) << o.describe();
        // And the whole box holds the frame's pixels as the orientation says.
        const uint32_t topLeft = all.at(box.left + 50, box.top + 50);
        const int sx = o.flipX ? w - 1 : 0, sy = o.flipY ? h - 1 : 0;
        EXPECT_EQ(topLeft, qms::host::rgb(uint8_t(sx), uint8_t(sy), uint8_t(sx + sy))) << o.describe();
    }
}
