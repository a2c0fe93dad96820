// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <png.h>

#include "host/png.h"
#include "support/test_host.h"

namespace qms {
namespace {

std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Red and green change at different rates and blue mixes both coordinates, so swapped axes or
// channels show up in a comparison. The casts wrap: in row 20 green is 260, stored as 4.
host::Framebuffer gradient(int w, int h) {
    host::Framebuffer fb(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) fb.row(y)[x] = host::rgb(uint8_t(x * 7), uint8_t(y * 13), uint8_t(x ^ y));
    return fb;
}

TEST(DrawPng, RoundTripKeepsEveryPixel) {
    test::TempDir dir;
    const host::Framebuffer fb = gradient(37, 21);
    const std::string path = dir.str() + "/a.png";
    auto written = host::writePng(fb, path);
    ASSERT_TRUE(written) << written.error();
    auto back = host::readPng(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 37);
    EXPECT_EQ(back->height, 21);
    EXPECT_EQ(back->pixels, fb.pixels);
}

// A host may lend the framebuffer a window's own pixels: drawing, copies,
// snapshots and taking the pixels back all see the same picture.
TEST(DrawPng, LentFramebufferDrawsCopiesAndSnapsItsPixels) {
    test::TempDir dir;
    host::Framebuffer fb = gradient(37, 21);
    const host::Framebuffer before = fb;
    std::vector<uint32_t> window(fb.size(), 0xDEADBEEFu);
    fb.lend(window.data());
    ASSERT_TRUE(fb.lent());
    EXPECT_TRUE(fb.pixels.empty());  // one copy of the screen, not two
    EXPECT_TRUE(std::equal(window.begin(), window.end(), before.pixels.begin()));
    fb.row(20)[36] = host::rgb(1, 2, 3);
    EXPECT_EQ(window.back(), host::rgb(1, 2, 3));

    const host::Framebuffer copy = fb;
    EXPECT_FALSE(copy.lent());
    const std::string path = dir.str() + "/lent.png";
    auto written = host::writePng(fb, path);
    ASSERT_TRUE(written) << written.error();
    auto back = host::readPng(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixels, copy.pixels);

    fb.reclaim();
    window.assign(window.size(), 0);  // the window's memory is gone
    EXPECT_FALSE(fb.lent());
    EXPECT_EQ(fb.pixels, copy.pixels);
}

TEST(DrawPng, SamePixelsGiveSameBytesWithoutTimeChunk) {
    test::TempDir dir;
    const host::Framebuffer fb = gradient(16, 16);
    ASSERT_TRUE(host::writePng(fb, dir.str() + "/1.png"));
    ASSERT_TRUE(host::writePng(fb, dir.str() + "/2.png"));
    const std::string a = slurp(dir.path() / "1.png"), b = slurp(dir.path() / "2.png");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.substr(1, 3), "PNG");
    EXPECT_EQ(a.find("tIME"), std::string::npos);
}

TEST(DrawPng, FailuresAreReportedAndLeaveNoFile) {
    test::TempDir dir;
    const std::string missing = dir.str() + "/no/such/folder/a.png";
    auto written = host::writePng(gradient(4, 4), missing);
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().find(missing), std::string::npos) << written.error();
    EXPECT_FALSE(std::filesystem::exists(missing));

    written = host::writePng(host::Framebuffer(), dir.str() + "/empty.png");
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().find("empty"), std::string::npos) << written.error();
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "empty.png"));

    EXPECT_FALSE(host::readPng(dir.str() + "/absent.png"));
    dir.write("junk.png", "not a png at all");
    EXPECT_FALSE(host::readPng(dir.str() + "/junk.png"));
}

// With a transparency mask the picture has an alpha channel: opaque pixels
// keep their colour, the others are fully transparent.
TEST(DrawPng, TransparencyBecomesAlpha) {
    test::TempDir dir;
    const host::Framebuffer fb = gradient(5, 3);
    std::vector<uint8_t> opaque(fb.size());
    for (size_t i = 0; i < opaque.size(); ++i) opaque[i] = i % 3 ? 1 : 0;
    const std::string path = dir.str() + "/alpha.png";
    auto written = host::writePng(fb, path, opaque);
    ASSERT_TRUE(written) << written.error();

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    EXPECT_TRUE(image.format & PNG_FORMAT_FLAG_ALPHA);
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr));
    for (size_t i = 0; i < fb.size(); ++i) {
        const uint32_t px = fb.pixels[i];
        EXPECT_EQ(rgba[i * 4 + 3], opaque[i] ? 255 : 0) << i;
        if (opaque[i]) {
            EXPECT_EQ(host::rgb(rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2]), px) << i;
        }
    }

    // A mask of another size is refused and leaves no file.
    opaque.pop_back();
    written = host::writePng(fb, dir.str() + "/short.png", opaque);
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().find("transparency"), std::string::npos) << written.error();
    EXPECT_FALSE(std::filesystem::exists(dir.str() + "/short.png"));
}

}  // namespace
}  // namespace qms
