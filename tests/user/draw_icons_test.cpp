// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <vector>

#include "res/resources.h"
#include "user/draw_util.h"
#include "win/gdi/icons.h"

namespace qms {

namespace gdi = win::gdi;

namespace {

using gdi::StockIcon;

constexpr StockIcon kAll[] = {StockIcon::Application, StockIcon::Hand, StockIcon::Question, StockIcon::Exclamation,
                              StockIcon::Asterisk};

TEST(DrawIcons, AllAre32By32WithTransparentCorners) {
    const gdi::Icon movie = gdi::iconFromArt(aMovieIcon);  // the program's own, from its art
    std::vector<const gdi::Icon*> all{&movie};
    for (StockIcon which : kAll) all.push_back(&gdi::stockIcon(which));
    for (size_t n = 0; n < all.size(); ++n) {
        const gdi::Icon& icon = *all[n];
        SCOPED_TRACE(n);
        ASSERT_EQ(icon.width, 32);
        ASSERT_EQ(icon.height, 32);
        ASSERT_EQ(icon.pixels.size(), 32u * 32u);
        ASSERT_EQ(icon.opaque.size(), 32u * 32u);
        auto fb = test::filled(40, 40, 0x00FF00FF);
        gdi::drawIcon(gdi::Canvas(fb), 4, 4, icon);
        // Offsets 0 and 31 are the first and last pixels of the 32-pixel square, so these are its
        // four corners.
        for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}}) EXPECT_EQ(fb.at(4 + x, 4 + y), 0x00FF00FFu);
        EXPECT_NE(fb.at(4 + 16, 4 + 16), 0x00FF00FFu);
        EXPECT_GT(test::countColor(fb, {4, 4, 36, 36}, 0x00FF00FF), 0);
        EXPECT_EQ(test::changedOutside(fb, {4, 4, 36, 36}, 0x00FF00FF), 0);
    }
}

TEST(DrawIcons, SystemIconsByIdAndTheirColours) {
    const std::pair<unsigned, StockIcon> ids[] = {{0x7F00, StockIcon::Application},
                                                  {0x7F01, StockIcon::Hand},
                                                  {0x7F02, StockIcon::Question},
                                                  {0x7F03, StockIcon::Exclamation},
                                                  {0x7F04, StockIcon::Asterisk}};
    for (auto [id, which] : ids) EXPECT_EQ(gdi::systemIcon(id), &gdi::stockIcon(which)) << id;
    EXPECT_EQ(gdi::systemIcon(100), nullptr);
    EXPECT_EQ(gdi::systemIcon(0x7F05), nullptr);

    const auto count = [](StockIcon which, uint32_t color) {
        int n = 0;
        const gdi::Icon& icon = gdi::stockIcon(which);
        for (size_t i = 0; i < icon.pixels.size(); ++i) n += icon.opaque[i] && icon.pixels[i] == color;
        return n;
    };
    EXPECT_GT(count(StockIcon::Hand, 0xFF0000), 300);                                    // a red disc
    EXPECT_GT(count(StockIcon::Hand, 0xFFFFFF), 60);                                     // with a white bar
    EXPECT_GT(count(StockIcon::Exclamation, 0xFFFF00), 200);                             // a yellow triangle
    EXPECT_EQ(gdi::stockIcon(StockIcon::Exclamation).pixels[size_t(14 * 32 + 15)], 0u);  // with a black '!'
}

TEST(DrawIcons, ClippedAtTheEdges) {
    auto fb = test::filled(20, 20, 0x00FF00FF);
    const gdi::Rect clip{2, 3, 15, 11};
    // This icon spans x -10 to 21 and y -12 to 19, past the clip on four sides; the next starts
    // inside it and runs off its right and bottom.
    gdi::drawIcon(gdi::Canvas(fb, clip), -10, -12, gdi::iconFromArt(aMovieIcon));
    gdi::drawIcon(gdi::Canvas(fb, clip), 8, 6, gdi::stockIcon(StockIcon::Hand));
    EXPECT_EQ(test::changedOutside(fb, clip, 0x00FF00FF), 0);
    EXPECT_LT(test::countColor(fb, clip, 0x00FF00FF), clip.width() * clip.height());
}

}  // namespace
}  // namespace qms
