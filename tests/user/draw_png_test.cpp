/*
 * Draws a small picture into a framebuffer, writes it as a PNG and reads it back or inspects its
 * bytes, so the writer and the reader are checked against each other. The tests share one picture
 * generator and each works in its own temporary folder. Besides plain round trips they cover a
 * framebuffer that draws into memory it does not own, output that must not vary between runs, and
 * failures that must leave neither a file nor a changed target.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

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
    std::string error;
    ASSERT_TRUE(host::writePng(fb, path, &error)) << error;
    host::Framebuffer back;
    ASSERT_TRUE(host::readPng(path, back));
    EXPECT_EQ(back.width, 37);
    EXPECT_EQ(back.height, 21);
    EXPECT_EQ(back.pixels, fb.pixels);
}

// A host may lend the framebuffer a window's own pixels: drawing, copies,
// snapshots and taking the pixels back all see the same picture.
TEST(DrawPng, LentFramebufferDrawsCopiesAndSnapsItsPixels) {
    test::TempDir dir;
    host::Framebuffer fb = gradient(37, 21);
    const host::Framebuffer before = fb;
    // The filler differs from the picture, so the later comparison passes only if lending copied
    // the picture into this memory.
    std::vector<uint32_t> window(fb.size(), 0xDEADBEEFu);
    fb.lend(window.data());
    ASSERT_TRUE(fb.lent());
    EXPECT_TRUE(fb.pixels.empty());  // one copy of the screen, not two
    EXPECT_TRUE(std::equal(window.begin(), window.end(), before.pixels.begin()));
    // Pixel (36, 20) has index 20 * 37 + 36 = 776, the last of 777, which also shows that lent
    // rows follow each other without padding.
    fb.row(20)[36] = host::rgb(1, 2, 3);
    EXPECT_EQ(window.back(), host::rgb(1, 2, 3));

    const host::Framebuffer copy = fb;
    EXPECT_FALSE(copy.lent());
    const std::string path = dir.str() + "/lent.png";
    std::string error;
    ASSERT_TRUE(host::writePng(fb, path, &error)) << error;
    host::Framebuffer back;
    ASSERT_TRUE(host::readPng(path, back));
    EXPECT_EQ(back.pixels, copy.pixels);

    fb.reclaim();
    // Overwriting the window after the pixels are taken back proves that the framebuffer no longer
    // reads from it.
    window.assign(window.size(), 0);  // the window's memory is gone
    EXPECT_FALSE(fb.lent());
    EXPECT_EQ(fb.pixels, copy.pixels);
}

TEST(DrawPng, SamePixelsGiveSameBytesWithoutTimeChunk) {
    test::TempDir dir;
    const host::Framebuffer fb = gradient(16, 16);
    ASSERT_TRUE(host::writePng(fb, dir.str() + "/1.png", nullptr));
    ASSERT_TRUE(host::writePng(fb, dir.str() + "/2.png", nullptr));
    const std::string a = slurp(dir.path() / "1.png"), b = slurp(dir.path() / "2.png");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.substr(1, 3), "PNG");
    EXPECT_EQ(a.find("tIME"), std::string::npos);
}

TEST(DrawPng, FailuresAreReportedAndLeaveNoFile) {
    test::TempDir dir;
    std::string error;
    const std::string missing = dir.str() + "/no/such/folder/a.png";
    EXPECT_FALSE(host::writePng(gradient(4, 4), missing, &error));
    EXPECT_NE(error.find(missing), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(missing));

    error.clear();
    EXPECT_FALSE(host::writePng(host::Framebuffer(), dir.str() + "/empty.png", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "empty.png"));

    // The 2 by 2 size is the marker that both failed reads below must leave alone.
    host::Framebuffer out(2, 2);
    EXPECT_FALSE(host::readPng(dir.str() + "/absent.png", out));
    dir.write("junk.png", "not a png at all");
    EXPECT_FALSE(host::readPng(dir.str() + "/junk.png", out));
    EXPECT_EQ(out.width, 2);  // untouched on failure
}

}  // namespace
}  // namespace qms
