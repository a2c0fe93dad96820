// Our own 32x32 icons in the 16-colour palette: the movie saver's icon and
// the system icons of message boxes and icon statics.
#pragma once
#include <cstdint>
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
    Movie,        // the movie saver's own icon: a frame of film
};

const Icon& stockIcon(StockIcon which);
// The system icon for an IDI_* id (0x7F00 to 0x7F04), or null for any other.
const Icon* systemIcon(unsigned id);

// Draws `icon` with its top-left corner at (x, y); transparent pixels keep
// what is under them.
void drawIcon(const Canvas& canvas, int x, int y, const Icon& icon);

}  // namespace qms::win::gdi
