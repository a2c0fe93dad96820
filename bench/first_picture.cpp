// SPDX-License-Identifier: GPL-3.0-or-later
// Tells when a picture first appears on an X screen, for timing a player's
// start as a viewer sees it: every millisecond it reads a patch of the root
// window and, once any pixel of it is not black, prints the monotonic clock
// (CLOCK_MONOTONIC, the clock of Python's time.monotonic) in seconds and
// exits. It prints "ready" once connected, before the first look.
//   first_picture X Y W H [TIMEOUT_S]
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace {

double monotonic() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

bool anything_shown(XImage* patch, int w, int h) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((XGetPixel(patch, x, y) & 0xFFFFFF) != 0) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s X Y W H [TIMEOUT_S]\n", argv[0]);
        return 2;
    }
    const int x = std::atoi(argv[1]), y = std::atoi(argv[2]), w = std::atoi(argv[3]), h = std::atoi(argv[4]);
    const double timeout = argc > 5 ? std::atof(argv[5]) : 30;
    if (x < 0 || y < 0 || w <= 0 || h <= 0 || !(timeout > 0)) {
        std::fprintf(stderr, "%s: bad arguments\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "%s: no display\n", argv[0]);
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    std::printf("ready\n");
    std::fflush(stdout);
    const double end = monotonic() + timeout;
    int status = 1;
    while (monotonic() < end) {
        XImage* patch = XGetImage(display, root, x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
        const double t = monotonic();
        const bool shown = patch && anything_shown(patch, w, h);
        if (patch) XDestroyImage(patch);
        if (shown) {
            std::printf("%.6f\n", t);
            status = 0;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    XCloseDisplay(display);
    return status;
}
