// SPDX-License-Identifier: GPL-3.0-or-later
// mkicons OUT.png SCALE: the program's icon (icon 100, from its resource
// art) as a PNG with transparency, each pixel repeated SCALE times each
// way, so that the desktop's icon is the dialog's, as crisp. Run by the build
// for the icon theme's sizes.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/framebuffer.h"
#include "host/png.h"
#include "res/resources.h"
#include "win/gdi/icons.h"

int main(int argc, char** argv) {
    const int scale = argc == 3 ? std::atoi(argv[2]) : 0;
    if (scale < 1 || scale > 16) {
        std::fprintf(stderr, "usage: mkicons OUT.png SCALE (1 to 16)\n");
        return 2;
    }
    const qms::win::gdi::Icon icon = qms::win::gdi::iconFromArt(aMovieIcon);
    qms::host::Framebuffer fb(icon.width * scale, icon.height * scale);
    std::vector<uint8_t> opaque(fb.size());
    for (int y = 0; y < fb.height; ++y) {
        for (int x = 0; x < fb.width; ++x) {
            const size_t from = size_t(y / scale) * size_t(icon.width) + size_t(x / scale);
            fb.row(y)[x] = icon.pixels[from];
            opaque[size_t(y) * size_t(fb.width) + size_t(x)] = icon.opaque[from];
        }
    }
    if (auto written = qms::host::writePng(fb, argv[1], opaque); !written) {
        std::fprintf(stderr, "mkicons: %s\n", written.error().c_str());
        return 1;
    }
    return 0;
}
