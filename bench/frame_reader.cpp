// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the frame counter of a benchmark movie off an X screen, so that a
// player's frames are counted where a viewer sees them: a row of blocks
// across the picture, the first always white (the movie is showing), the
// others the bits of the frame number, lowest first. Every `interval` ms it
// reads one row of the screen at the blocks' centres and prints
// "MS VALUE" whenever the value changes (-1: no movie showing), until
// SIGTERM or SIGINT.
//   frame_reader Y X0 STEP BITS [INTERVAL_MS]
// Y: the screen row through the blocks; X0: the first block's centre;
// STEP: the distance between centres (both may have fractions: a scaled
// movie's blocks are rarely a whole number of pixels apart); BITS: the
// blocks after the first.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

volatile std::sig_atomic_t stopping = 0;

void stop(int) { stopping = 1; }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s Y X0 STEP BITS [INTERVAL_MS]\n", argv[0]);
        return 2;
    }
    const int y = std::atoi(argv[1]), bits = std::atoi(argv[4]);
    const double x0 = std::atof(argv[2]), step = std::atof(argv[3]);
    const int interval = argc > 5 ? std::atoi(argv[5]) : 2;
    if (y < 0 || !(x0 >= 0) || !(step > 0) || bits <= 0 || bits > 30 || interval <= 0) {
        std::fprintf(stderr, "%s: bad arguments\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "%s: no display\n", argv[0]);
        return 1;
    }
    std::signal(SIGTERM, stop);
    std::signal(SIGINT, stop);
    const Window root = DefaultRootWindow(display);
    auto column = [&](int i) { return int(x0 + step * i + 0.5); };
    const int width = column(bits) + 1;
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    long last = -2;
    auto next = t0;
    while (!stopping) {
        XImage* row = XGetImage(display, root, 0, y, unsigned(width), 1, AllPlanes, ZPixmap);
        const long ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
        long value = -1;
        if (row) {
            auto white = [&](int i) { return ((XGetPixel(row, column(i), 0) >> 8) & 0xFF) > 128; };
            if (white(0)) {
                value = 0;
                for (int b = 0; b < bits; ++b)
                    if (white(b + 1)) value |= 1L << b;
            }
            XDestroyImage(row);
        }
        if (value != last) {
            std::printf("%ld %ld\n", ms, value);
            std::fflush(stdout);
            last = value;
        }
        next = std::max(next + std::chrono::milliseconds(interval), Clock::now());
        std::this_thread::sleep_until(next);
    }
    XCloseDisplay(display);
    return 0;
}
