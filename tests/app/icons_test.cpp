// SPDX-License-Identifier: GPL-3.0-or-later
// The program's icon resource: icon 100 is the program's own art, registered
// from res/; the Windows layer holds only the system icons.
#include <gtest/gtest.h>

#include "res/resources.h"
#include "support/test_host.h"
#include "win/gdi/icons.h"
#include "win/win16.h"

namespace {

constexpr HINSTANCE kInstance = 0x0100;

TEST(Icons, TheProgramsIconComesFromItsResources) {
    qms::test::TestWorld world(48, 48);
    EXPECT_EQ(LoadIcon(kInstance, MAKEINTRESOURCE(100)), 0) << "no icon before the program registers it";
    RegisterIcons();
    EXPECT_EQ(LoadIcon(kInstance, MAKEINTRESOURCE(100)), 100);
    EXPECT_EQ(LoadIcon(kInstance, MAKEINTRESOURCE(101)), 0);
    EXPECT_EQ(LoadIcon(0, MAKEINTRESOURCE(100)), 0) << "not a system icon";

    // Drawn as its art says: every opaque pixel in its colour, the rest left.
    const qms::win::gdi::Icon art = qms::win::gdi::iconFromArt(aMovieIcon);
    ASSERT_EQ(art.width, 32);
    ASSERT_EQ(art.height, 32);
    auto& fb = world.host.fb;
    for (uint32_t& p : fb.pixels) p = 0x00FF00FF;
    HDC dc = GetDC(0);
    ASSERT_TRUE(DrawIcon(dc, 8, 8, 100));
    ReleaseDC(0, dc);
    int film = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const size_t i = size_t(y * 32 + x);
            const uint32_t want = art.opaque[i] ? art.pixels[i] : 0x00FF00FFu;
            ASSERT_EQ(fb.row(8 + y)[8 + x], want) << x << "," << y;
            film += art.opaque[i] && art.pixels[i] == 0x000000;
        }
    }
    EXPECT_GT(film, 200) << "a black frame of film";
}

}  // namespace
