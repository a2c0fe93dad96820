// SPDX-License-Identifier: GPL-3.0-or-later
#include "win/gdi/icons.h"

#include <array>
#include <string_view>

namespace qms::win::gdi {

namespace {

// Each icon is 32 rows of 32 pixels, one letter per pixel from the
// 16-colour palette below; '.' is transparent.
using Art = std::array<std::string_view, 32>;

uint32_t paletteColor(char c) {
    switch (c) {
        case 'k': return 0x000000;  // black
        case 'r': return 0x800000;  // dark red
        case 'g': return 0x008000;  // dark green
        case 'o': return 0x808000;  // olive
        case 'n': return 0x000080;  // navy
        case 'p': return 0x800080;  // purple
        case 't': return 0x008080;  // teal
        case 's': return 0xC0C0C0;  // light grey
        case 'd': return 0x808080;  // dark grey
        case 'R': return 0xFF0000;  // red
        case 'G': return 0x00FF00;  // green
        case 'Y': return 0xFFFF00;  // yellow
        case 'B': return 0x0000FF;  // blue
        case 'M': return 0xFF00FF;  // magenta
        case 'C': return 0x00FFFF;  // cyan
        default: return 0xFFFFFF;   // 'w': white
    }
}

// A plain window with a title bar.
constexpr Art kApplication = {{
    "................................", "................................", "................................",
    "..kkkkkkkkkkkkkkkkkkkkkkkkkkkk..", "..knnnnnnnnnnnnnnnnnnnnnnnnnnkd.", "..knssssnnnnnnnnnnnnnnnnnnnnnkd.",
    "..knssssnnnnnnnnnnnnnnnnnnnnnkd.", "..knssssnnnnnnnnnnnnnnnnnnnnnkd.", "..knnnnnnnnnnnnnnnnnnnnnnnnnnkd.",
    "..kkkkkkkkkkkkkkkkkkkkkkkkkkkkd.", "..kwwwwwwwwwwwwwwwwwwwwwwwwwwkd.", "..kwwwwwwwwwwwwwwwwwwwwwwwwwwkd.",
    "..kwwwwwwwwwwwwwwwwwwwwwwwwwwkd.", "..kwwwwwwwwwwwwwwwwwwwwwwwwwwkd.", "..kwwwwwwwwwwwwwwwwwwwwwwwwwwkd.",
    "..kwwwwwwwwwwwwwwwwwwwwwwwwwwkd.", "..kwwwwwwwwwwwwwwwwwwwwwwwwwwkd.", "..kwwwwwwwwwwwwwwwwwwwwwwwwwwkd.",
    "..kwwwwwwwwwwwwwwwwwwwwwwwwwwkd.", "..kwwwwwwwwwwwwwwwwwwwwwwwwwwkd.", "..kwwwwwwwwwwwwwwwwwwwwwwwwwwkd.",
    "..kwwwwwwwwwwwwwwwwwwwwwwwwwwkd.", "..kwwwwwwwwwwwwwwwwwwwwwwwwwwkd.", "..kwwwwwwwwwwwwwwwwwwwwwwwwwwkd.",
    "..kwwwwwwwwwwwwwwwwwwwwwwwwwwkd.", "..kwwwwwwwwwwwwwwwwwwwwwwwwwwkd.", "..kwwwwwwwwwwwwwwwwwwwwwwwwwwkd.",
    "..kwwwwwwwwwwwwwwwwwwwwwwwwwwkd.", "..kkkkkkkkkkkkkkkkkkkkkkkkkkkkd.", "...dddddddddddddddddddddddddddd.",
    "................................", "................................",
}};

// Stop: a red disc with a white bar.
constexpr Art kHand = {{
    "................................", "...........kkkkkkkkkk...........", "........kkkRRRRRRRRRRkkk........",
    ".......kkRRRRRRRRRRRRRRkk.......", "......kkRRRRRRRRRRRRRRRRkk......", ".....kRRRRRRRRRRRRRRRRRRRRk.....",
    "....kRRRRRRRRRRRRRRRRRRRRRRk....", "...kkRRRRRRRRRRRRRRRRRRRRRRkk...", "..kkRRRRRRRRRRRRRRRRRRRRRRRRkk..",
    "..kRRRRRRRRRRRRRRRRRRRRRRRRRRk..", "..kRRRRRRRRRRRRRRRRRRRRRRRRRRk..", ".kRRRRRRRRRRRRRRRRRRRRRRRRRRRRk.",
    ".kRRRRRRRRRRRRRRRRRRRRRRRRRRRRk.", ".kRRRRwwwwwwwwwwwwwwwwwwwwRRRRk.", ".kRRRRwwwwwwwwwwwwwwwwwwwwrRRRk.",
    ".kRRRRwwwwwwwwwwwwwwwwwwwwrRRRk.", ".kRRRRwwwwwwwwwwwwwwwwwwwwrRRRk.", ".kRRRRwwwwwwwwwwwwwwwwwwwwrRRRk.",
    ".kRRRRwwwwwwwwwwwwwwwwwwwwrRRRk.", ".kRRRRRrrrrrrrrrrrrrrrrrrrrRRRk.", ".kRRRRRRRRRRRRRRRRRRRRRRRRRRRRk.",
    "..kRRRRRRRRRRRRRRRRRRRRRRRRRRk..", "..kRRRRRRRRRRRRRRRRRRRRRRRRRRk..", "..kkRRRRRRRRRRRRRRRRRRRRRRRRkk..",
    "...kkRRRRRRRRRRRRRRRRRRRRRRkk...", "....kRRRRRRRRRRRRRRRRRRRRRRk....", ".....kRRRRRRRRRRRRRRRRRRRRk.....",
    "......kkRRRRRRRRRRRRRRRRkk......", ".......kkRRRRRRRRRRRRRRkk.......", "........kkkRRRRRRRRRRkkk........",
    "...........kkkkkkkkkk...........", "................................",
}};

// A navy question mark on a white disc.
constexpr Art kQuestion = {{
    "................................", "...........kkkkkkkkkk...........", "........kkkwwwwwwwwwwkkk........",
    ".......kkwwwwwwwwwwwwwwkk.......", "......kkwwwwwwwwwwwwwwwwkk......", ".....kwwwwwwwwwwwwwwwwwwwwk.....",
    "....kwwwwwwwwwwwwwwwwwwwwwwk....", "...kkwwwwwwwwwwwwwwwwwwwwwwkk...", "..kkwwwwwwwwwwwwwwwwwwwwwwwwkk..",
    "..kwwwwwwwwwwnnnnnnwwwwwwwwwwk..", "..kwwwwwwwwwnnwwwwnnwwwwwwwwwk..", ".kwwwwwwwwwwnnwwwwnnwwwwwwwwwwk.",
    ".kwwwwwwwwwwwwwwwwnnwwwwwwwwwwk.", ".kwwwwwwwwwwwwwwwnnwwwwwwwwwwwk.", ".kwwwwwwwwwwwwwwnnwwwwwwwwwwwwk.",
    ".kwwwwwwwwwwwwwnnwwwwwwwwwwwwwk.", ".kwwwwwwwwwwwwwnnwwwwwwwwwwwwwk.", ".kwwwwwwwwwwwwwwwwwwwwwwwwwwwwk.",
    ".kwwwwwwwwwwwwwnnwwwwwwwwwwwwwk.", ".kwwwwwwwwwwwwwnnwwwwwwwwwwwwwk.", ".kwwwwwwwwwwwwwwwwwwwwwwwwwwwwk.",
    "..kwwwwwwwwwwwwwwwwwwwwwwwwwwk..", "..kwwwwwwwwwwwwwwwwwwwwwwwwwwk..", "..kkwwwwwwwwwwwwwwwwwwwwwwwwkk..",
    "...kkwwwwwwwwwwwwwwwwwwwwwwkk...", "....kwwwwwwwwwwwwwwwwwwwwwwk....", ".....kwwwwwwwwwwwwwwwwwwwwk.....",
    "......kkwwwwwwwwwwwwwwwwkk......", ".......kkwwwwwwwwwwwwwwkk.......", "........kkkwwwwwwwwwwkkk........",
    "...........kkkkkkkkkk...........", "................................",
}};

// A black exclamation mark on a yellow triangle.
constexpr Art kExclamation = {{
    "................................", "................................", "...............kk...............",
    "...............kk...............", "..............kkkk..............", "..............kYYk..............",
    ".............kkYYkk.............", ".............kYYYYk.............", "............kkYYYYkk............",
    "............kYYYYYYk............", "...........kkYYYYYYkk...........", "...........kYYYkkYYYk...........",
    "..........kYYYYkkYYYYk..........", "..........kYYYYkkYYYYk..........", ".........kYYYYYkkYYYYYk.........",
    ".........kYYYYYkkYYYYYk.........", "........kYYYYYYkkYYYYYYk........", ".......kkYYYYYYkkYYYYYYkk.......",
    ".......kYYYYYYYkkYYYYYYYk.......", "......kkYYYYYYYkkYYYYYYYkk......", "......kYYYYYYYYYYYYYYYYYYk......",
    ".....kkYYYYYYYYYYYYYYYYYYkk.....", ".....kYYYYYYYYYkkYYYYYYYYYk.....", "....kkYYYYYYYYYkkYYYYYYYYYkk....",
    "....kYYYYYYYYYYYYYYYYYYYYYYk....", "...kYYYYYYYYYYYYYYYYYYYYYYYYk...", "...kYYYYYYYYYYYYYYYYYYYYYYYYk...",
    "..kYYYYYYYYYYYYYYYYYYYYYYYYYYk..", "..kYYYYYYYYYYYYYYYYYYYYYYYYYYk..", ".kkkkkkkkkkkkkkkkkkkkkkkkkkkkkk.",
    "................................", "................................",
}};

// Information: a white i on a navy disc.
constexpr Art kAsterisk = {{
    "................................", "...........kkkkkkkkkk...........", "........kkknnnnnnnnnnkkk........",
    ".......kknnnnnnnnnnnnnnkk.......", "......kknnnnnnnnnnnnnnnnkk......", ".....knnnnnnnnnnnnnnnnnnnnk.....",
    "....knnnnnnnnnnnnnnnnnnnnnnk....", "...kknnnnnnnnnnnnnnnnnnnnnnkk...", "..kknnnnnnnnnnnwwnnnnnnnnnnnkk..",
    "..knnnnnnnnnnnnwwnnnnnnnnnnnnk..", "..knnnnnnnnnnnnnnnnnnnnnnnnnnk..", ".knnnnnnnnnnnwwwwnnnnnnnnnnnnnk.",
    ".knnnnnnnnnnnnnwwnnnnnnnnnnnnnk.", ".knnnnnnnnnnnnnwwnnnnnnnnnnnnnk.", ".knnnnnnnnnnnnnwwnnnnnnnnnnnnnk.",
    ".knnnnnnnnnnnnnwwnnnnnnnnnnnnnk.", ".knnnnnnnnnnnnnwwnnnnnnnnnnnnnk.", ".knnnnnnnnnnnnnwwnnnnnnnnnnnnnk.",
    ".knnnnnnnnnnnnnwwnnnnnnnnnnnnnk.", ".knnnnnnnnnnnwwwwwwwnnnnnnnnnnk.", ".knnnnnnnnnnnnnnnnnnnnnnnnnnnnk.",
    "..knnnnnnnnnnnnnnnnnnnnnnnnnnk..", "..knnnnnnnnnnnnnnnnnnnnnnnnnnk..", "..kknnnnnnnnnnnnnnnnnnnnnnnnkk..",
    "...kknnnnnnnnnnnnnnnnnnnnnnkk...", "....knnnnnnnnnnnnnnnnnnnnnnk....", ".....knnnnnnnnnnnnnnnnnnnnk.....",
    "......kknnnnnnnnnnnnnnnnkk......", ".......kknnnnnnnnnnnnnnkk.......", "........kkknnnnnnnnnnkkk........",
    "...........kkkkkkkkkk...........", "................................",
}};

}  // namespace

// Builds both lists in step, row after row, so that the pixel at a column and row sits at row *
// width + column in each. In a 32-pixel-wide icon, column 5 of row 2 is entry 2 * 32 + 5 = 69.
Icon iconFromArt(std::span<const std::string_view> art) {
    Icon icon;
    // The width comes from the first row alone, so the other rows must be just as long: a longer
    // or shorter one would shift everything after it when drawIcon computes its indexes. Empty art
    // gives an icon of 0 by 0, and the test keeps art[0] from being read.
    icon.width = art.empty() ? 0 : int(art[0].size());
    icon.height = int(art.size());
    for (std::string_view row : art) {
        for (char c : row) {
            // The 0 stored for a transparent pixel is a filler that keeps the lists aligned. It
            // equals the value of black, so colour cannot tell the two apart: in kApplication,
            // entry 97 is a '.' and entry 98 a 'k', both with colour 0, and just the opacity
            // differs.
            icon.pixels.push_back(c == '.' ? 0 : paletteColor(c));
            icon.opaque.push_back(c == '.' ? 0 : 1);
        }
    }
    return icon;
}

const Icon& stockIcon(StockIcon which) {
    static const std::array<Icon, 5> icons = {iconFromArt(kApplication), iconFromArt(kHand), iconFromArt(kQuestion),
                                              iconFromArt(kExclamation), iconFromArt(kAsterisk)};
    return icons[size_t(which)];
}

const Icon* systemIcon(unsigned id) {
    switch (id) {
        case 0x7F00: return &stockIcon(StockIcon::Application);
        case 0x7F01: return &stockIcon(StockIcon::Hand);
        case 0x7F02: return &stockIcon(StockIcon::Question);
        case 0x7F03: return &stockIcon(StockIcon::Exclamation);
        case 0x7F04: return &stockIcon(StockIcon::Asterisk);
        default: return nullptr;
    }
}

// Places the icon's top-left corner at (x, y), which may lie outside the clip or be negative. With
// a 32-pixel icon at x = -4 and a clip starting at 0, the loop runs from px = 0 to 27 and reads
// the art from column 4 on.
void drawIcon(const Canvas& canvas, int x, int y, const Icon& icon) {
    // Clipping the whole rectangle beforehand spares a test per pixel. If nothing is visible, the
    // edges cross or meet and the loops do not run.
    const Rect r = rectXYWH(x, y, icon.width, icon.height).intersect(canvas.clip());
    for (int py = r.top; py < r.bottom; ++py) {
        uint32_t* dst = canvas.framebuffer().row(py);
        // Start of the art row for this screen row, counted from the icon's unclipped top: with y
        // = 10 and a width of 32, screen row 12 begins at entry 64.
        const size_t src = size_t(py - y) * size_t(icon.width);
        // Pixels that are not opaque are left alone, so whatever was drawn before shows through
        // around the shape.
        for (int px = r.left; px < r.right; ++px)
            if (icon.opaque[src + size_t(px - x)]) dst[px] = icon.pixels[src + size_t(px - x)];
    }
}

}  // namespace qms::win::gdi
