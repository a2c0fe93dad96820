// SPDX-License-Identifier: GPL-3.0-or-later
// The scale of the configure mode's windows: what the desktop says, in
// which order, and the pixels repeated to show it.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/sdl/desktop_scale.h"

namespace {

using qms::host::chooseScale;
using qms::host::ScaleSources;

ScaleSources on(int w, int h, std::string resources, std::string gdk = "", std::optional<int> asked = {},
                std::optional<int> output = {}) {
    ScaleSources s;
    s.screenWidth = w;
    s.screenHeight = h;
    s.resources = std::move(resources);
    s.gdkScale = std::move(gdk);
    s.asked = asked;
    s.outputScale = output;
    return s;
}

TEST(DesktopScale, ChosenFromTheDesktopInOrder) {
    const std::string dpi192 = "Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n";
    struct Case {
        ScaleSources sources;
        int scale;
        const char* from;
    } cases[] = {
        // Xft.dpi to the nearest multiple of 96, halves going up.
        {on(3840, 2160, ""), 1, "the desktop's default"},
        {on(3840, 2160, "Xft.dpi:\t96\n"), 1, "Xft.dpi"},
        {on(3840, 2160, "Xft.dpi:\t143.9\n"), 1, "Xft.dpi"},
        {on(3840, 2160, "Xft.dpi:\t144\n"), 2, "Xft.dpi"},
        {on(3840, 2160, dpi192), 2, "Xft.dpi"},
        {on(3840, 2160, "Xft.dpi: 239\n"), 2, "Xft.dpi"},
        {on(3840, 2160, "Xft.dpi:\t240\n"), 3, "Xft.dpi"},
        {on(3840, 2160, "Xft.dpi:\t288\n"), 3, "Xft.dpi"},
        {on(3840, 2160, "Xft.dpi:\t336\n"), 4, "Xft.dpi"},
        {on(3840, 2160, "Xft.dpi:\t40\n"), 1, "Xft.dpi"},
        // Other resources, or a value that is no number, say nothing.
        {on(3840, 2160, "Xcursor.size:\t48\n*dpi:\t192\nXft.dpiX:\t192\n"), 1, "the desktop's default"},
        {on(3840, 2160, "Xft.dpi:\tlarge\n"), 1, "the desktop's default"},
        {on(3840, 2160, "Xft.dpi:\t-192\n"), 1, "the desktop's default"},
        // GDK_SCALE before Xft.dpi, whichever is larger; one the toolkit
        // would not take is passed over.
        {on(3840, 2160, dpi192, "3"), 3, "GDK_SCALE"},
        {on(3840, 2160, dpi192, "1"), 1, "GDK_SCALE"},
        {on(3840, 2160, "", "2"), 2, "GDK_SCALE"},
        {on(3840, 2160, dpi192, "0"), 2, "Xft.dpi"},
        {on(3840, 2160, dpi192, "1.5"), 2, "Xft.dpi"},
        {on(3840, 2160, dpi192, "two"), 2, "Xft.dpi"},
        // The output's scale after GDK_SCALE, before Xft.dpi.
        {on(3840, 2160, dpi192, "", {}, 3), 3, "the output's scale"},
        {on(3840, 2160, dpi192, "1", {}, 3), 1, "GDK_SCALE"},
        // QMS_SCALE over everything, kept even where the screen is small.
        {on(3840, 2160, dpi192, "3", 1, 3), 1, "QMS_SCALE"},
        {on(1920, 1080, "", "", 4), 4, "QMS_SCALE"},
        {on(800, 600, "", "", 2), 2, "QMS_SCALE"},
        // The desktop's choice leaves a screen of 640x480 at least.
        {on(1600, 1200, dpi192), 2, "Xft.dpi"},
        {on(1280, 960, "Xft.dpi:\t288\n"), 2, "Xft.dpi (3 leaves less than 640x480)"},
        {on(1366, 768, dpi192), 1, "Xft.dpi (2 leaves less than 640x480)"},
        {on(800, 600, "", "2"), 1, "GDK_SCALE (2 leaves less than 640x480)"},
    };
    int row = 0;
    for (const Case& c : cases) {
        ++row;
        auto choice = chooseScale(c.sources);
        EXPECT_EQ(choice.scale, c.scale) << "row " << row;
        EXPECT_EQ(choice.from, c.from) << "row " << row;
    }
}

TEST(DesktopScale, QmsScaleValues) {
    struct Case {
        const char* text;
        std::optional<int> scale;
    } cases[] = {{"1", 1},   {"2", 2},   {"8", 8},   {"0", {}},   {"9", {}}, {"", {}},
                 {"-2", {}}, {"2x", {}}, {" 2", {}}, {"1.5", {}}, {"02", 2}, {"100", {}}};
    for (const Case& c : cases) EXPECT_EQ(qms::host::parseScale(c.text), c.scale) << '"' << c.text << '"';
}

// Each pixel a square, rows at the destination's pitch, nothing written
// outside the block (the destination is wider and taller than it needs).
TEST(DesktopScale, RepeatsEachPixelIntoASquare) {
    const std::vector<uint32_t> src{1, 2, 3, 9,  // a pitch of 4, a block of 3x2
                                    4, 5, 6, 9};
    for (int scale : {1, 2, 3}) {
        const int pitch = 3 * scale + 2, rows = 2 * scale + 1;
        std::vector<uint32_t> dst(size_t(pitch * rows), 0xEEEEEE);
        qms::host::repeatPixels(src.data(), 4, 3, 2, scale, dst.data(), pitch);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < pitch; ++x) {
                uint32_t want = x < 3 * scale && y < 2 * scale ? src[size_t(y / scale * 4 + x / scale)] : 0xEEEEEE;
                ASSERT_EQ(dst[size_t(y * pitch + x)], want) << "scale " << scale << " at " << x << "," << y;
            }
    }
}

}  // namespace
