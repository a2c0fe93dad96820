// SPDX-License-Identifier: GPL-3.0-or-later
// Our own 32x32 icons in the 16-colour palette: the system icons of message
// boxes and icon statics, and the program's icon resources, which the
// program registers from its own art.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "win/gdi/canvas.h"

namespace qms::win::gdi {

struct Icon {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // width * height, 0xRRGGBB
    std::vector<uint8_t> opaque;   // width * height, 0 where the icon is transparent
};

enum class StockIcon {
    Application,  // IDI_APPLICATION: a plain window
    Hand,         // IDI_HAND: a red stop disc with a white bar
    Question,     // IDI_QUESTION: a white disc with a navy question mark
    Exclamation,  // IDI_EXCLAMATION: a yellow warning triangle with a black '!'
    Asterisk,     // IDI_ASTERISK: a navy disc with a white 'i'
};

// An icon drawn as art: one text row per pixel row, all of the same width,
// one letter per pixel of the 16-colour palette (k black, r dark red, g dark
// green, o olive, n navy, p purple, t teal, s light grey, d dark grey, R red,
// G green, Y yellow, B blue, M magenta, C cyan, w white), '.' transparent.
Icon iconFromArt(std::span<const std::string_view> art);

const Icon& stockIcon(StockIcon which);
// The system icon for an IDI_* id (0x7F00 to 0x7F04), or null for any other.
const Icon* systemIcon(unsigned id);

// The program's icon resources: icon `id` of the current context, made from
// `art` (as iconFromArt reads it). Registered once per context at start.
void registerIcon(uint16_t id, std::span<const std::string_view> art);
// The registered icon `id`, or null when there is none.
const Icon* findIcon(uint16_t id);

// Draws `icon` with its top-left corner at (x, y); transparent pixels keep
// what is under them.
void drawIcon(const Canvas& canvas, int x, int y, const Icon& icon);

}  // namespace qms::win::gdi
