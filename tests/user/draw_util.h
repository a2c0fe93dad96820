// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the drawing tests: fonts, pixel counting, samples.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "host/framebuffer.h"
#include "host/png.h"
#include "win/gdi/canvas.h"
#include "win/gdi/font.h"

namespace qms::test {

namespace gdi = win::gdi;

inline std::shared_ptr<gdi::Font> openFont(int height) {
    auto font = gdi::Font::open(height);
    EXPECT_TRUE(font) << font.error();
    return font.value_or(nullptr);
}

// The font is opened on first use and kept for the whole process. A failed open is kept as well
// and is not tried again.
inline const std::shared_ptr<gdi::Font>& systemFont() {
    static const auto font = openFont(gdi::Font::kSystemHeight);
    return font;
}

inline const std::shared_ptr<gdi::Font>& dialogFont() {
    static const auto font = openFont(gdi::Font::heightForPoints(10));
    return font;
}

// Clipping first lets a rectangle stick out of the picture without reading beyond it. Right and
// bottom edges are exclusive.
inline int countColor(const host::Framebuffer& fb, const gdi::Rect& r, uint32_t color) {
    const gdi::Rect c = r.intersect({0, 0, fb.width, fb.height});
    int n = 0;
    for (int y = c.top; y < c.bottom; ++y)
        for (int x = c.left; x < c.right; ++x) n += fb.at(x, y) == color;
    return n;
}

// Pixels outside `r` that differ from `background`.
inline int changedOutside(const host::Framebuffer& fb, const gdi::Rect& r, uint32_t background) {
    // Zero means that drawing stayed within `r`; what happened inside it is not looked at.
    int n = 0;
    for (int y = 0; y < fb.height; ++y)
        for (int x = 0; x < fb.width; ++x) n += !r.contains(x, y) && fb.at(x, y) != background;
    return n;
}

inline host::Framebuffer filled(int w, int h, uint32_t color) {
    host::Framebuffer fb(w, h);
    std::fill(fb.pixels.begin(), fb.pixels.end(), color);
    return fb;
}

// Writes a sample for people to look at into the build folder.
inline void writeSample(const host::Framebuffer& fb, const std::string& name) {
    const std::filesystem::path dir = std::filesystem::path(QMS_BINARY_DIR) / "draw-samples";
    std::filesystem::create_directories(dir);
    auto written = host::writePng(fb, (dir / name).string());
    EXPECT_TRUE(written) << written.error();
}

}  // namespace qms::test
