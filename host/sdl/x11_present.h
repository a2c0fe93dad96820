// SPDX-License-Identifier: GPL-3.0-or-later
// Showing the framebuffer in an X window without waiting for the server.
// SDL's own window surface waits for the server's reply to every update,
// which costs the main thread a wake-up a frame; this path puts the pixels
// through shared memory on a connection of its own and only flushes.
#pragma once
#include <memory>
#include <vector>

#include "host/framebuffer.h"
#include "host/sdl/x11_desktop.h"

struct SDL_Window;

namespace qms::host {

class X11Presenter {
public:
    // Null where this path cannot serve the window: not on X, no shared
    // memory with the server (a remote display), or a window whose pixels
    // are not 32-bit XRGB in our byte order.
    static std::unique_ptr<X11Presenter> open(SDL_Window* window);
    ~X11Presenter();
    X11Presenter(const X11Presenter&) = delete;
    X11Presenter& operator=(const X11Presenter&) = delete;

    // Shows `area` of `fb` at `at` in the window, each pixel as a square of
    // `scale` x `scale`. Returns at once: the server reads the pixels from a
    // buffer of ours that nothing writes again until it has. False when the
    // server would not take a buffer; nothing is shown then.
    bool show(const Framebuffer& fb, const DesktopRect& area, int atX, int atY, int scale);
    // Fills parts of the window black (round the screen's picture).
    void fillBlack(const std::vector<DesktopRect>& parts);

private:
    struct Buffer;
    X11Presenter() = default;
    // The buffer, once the server has done reading it, holding at least
    // `w` x `h` pixels; null when the server takes no buffer of that size.
    Buffer* freeBuffer(int w, int h);
    // Marks the buffer free if its completion event has come.
    void collect();
    std::unique_ptr<Buffer> makeBuffer(int w, int h);
    void dropBuffer();

    void* display_ = nullptr;  // our own connection
    unsigned long window_ = 0;
    void* gc_ = nullptr;
    void* visual_ = nullptr;
    int depth_ = 0;
    int completion_ = 0;  // the event type of a finished shared-memory put
    std::unique_ptr<Buffer> buffer_;
};

}  // namespace qms::host
