// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/sdl/x11_present.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>

#include "host/sdl/desktop_scale.h"

namespace qms::host {

// A picture in memory the server shares, and whether the server may still
// be reading it (a put whose completion event has not come).
struct X11Presenter::Buffer {
    XShmSegmentInfo segment{};
    XImage* image = nullptr;
    bool busy = false;
};

namespace {

Display* xDisplay(void* d) { return static_cast<Display*>(d); }

bool refused = false;
int noteRefusal(Display*, XErrorEvent*) {
    refused = true;
    return 0;
}

}  // namespace

std::unique_ptr<X11Presenter> X11Presenter::open(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    // The window was made on SDL's connection: the server has it before
    // this connection names it.
    XSync(info.info.x11.display, False);
    Display* d = XOpenDisplay(DisplayString(info.info.x11.display));
    if (!d) return nullptr;
    x11GuardConnection(d);
    std::unique_ptr<X11Presenter> p(new X11Presenter());
    p->display_ = d;
    p->window_ = info.info.x11.window;
    XWindowAttributes a{};
    const bool littleEndian = std::endian::native == std::endian::little;
    if (!XShmQueryExtension(d) || !XGetWindowAttributes(d, p->window_, &a) || !a.visual ||
        a.visual->red_mask != 0xff0000 || a.visual->green_mask != 0xff00 || a.visual->blue_mask != 0xff ||
        ImageByteOrder(d) != (littleEndian ? LSBFirst : MSBFirst))
        return nullptr;
    p->visual_ = a.visual;
    p->depth_ = a.depth;
    p->completion_ = XShmGetEventBase(d) + ShmCompletion;
    XGCValues values{};
    values.graphics_exposures = False;
    values.foreground = 0;  // black on a TrueColor visual
    p->gc_ = XCreateGC(d, p->window_, GCGraphicsExposures | GCForeground, &values);
    // A first buffer of the window's size tells at once whether the server
    // shares memory with us (it does not across a network).
    if (!(p->buffer_ = p->makeBuffer(a.width, a.height))) return nullptr;
    return p;
}

X11Presenter::~X11Presenter() {
    Display* d = xDisplay(display_);
    if (!d) return;
    const bool lost = x11ConnectionLost();
    if (buffer_) {
        if (!lost) XShmDetach(d, &buffer_->segment);
        XDestroyImage(buffer_->image);
    }
    if (!lost) {
        if (gc_) XFreeGC(d, static_cast<GC>(gc_));
        // Waits until the server has let go of the segment.
        XCloseDisplay(d);
    }
    if (buffer_) shmdt(buffer_->segment.shmaddr);
}

std::unique_ptr<X11Presenter::Buffer> X11Presenter::makeBuffer(int w, int h) {
    Display* d = xDisplay(display_);
    auto b = std::make_unique<Buffer>();
    b->image = XShmCreateImage(d, static_cast<Visual*>(visual_), unsigned(depth_), ZPixmap, nullptr, &b->segment,
                               unsigned(w), unsigned(h));
    if (!b->image) return nullptr;
    if (b->image->bits_per_pixel != 32) {
        XDestroyImage(b->image);
        return nullptr;
    }
    b->segment.shmid = shmget(IPC_PRIVATE, size_t(b->image->bytes_per_line) * size_t(h), IPC_CREAT | 0600);
    void* memory = b->segment.shmid >= 0 ? shmat(b->segment.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
    if (memory == reinterpret_cast<void*>(-1)) {
        if (b->segment.shmid >= 0) shmctl(b->segment.shmid, IPC_RMID, nullptr);
        XDestroyImage(b->image);
        return nullptr;
    }
    b->segment.shmaddr = b->image->data = static_cast<char*>(memory);
    b->segment.readOnly = False;
    refused = false;
    auto previous = XSetErrorHandler(noteRefusal);
    XShmAttach(d, &b->segment);
    XSync(d, False);
    XSetErrorHandler(previous);
    // Gone with the last detach, whatever way the run ends.
    shmctl(b->segment.shmid, IPC_RMID, nullptr);
    if (refused) {
        XDestroyImage(b->image);
        shmdt(memory);
        return nullptr;
    }
    return b;
}

void X11Presenter::dropBuffer() {
    Display* d = xDisplay(display_);
    XShmDetach(d, &buffer_->segment);
    XDestroyImage(buffer_->image);
    // The detach comes after every put from it: the server reads no more.
    XSync(d, False);
    shmdt(buffer_->segment.shmaddr);
    buffer_.reset();
}

void X11Presenter::collect() {
    Display* d = xDisplay(display_);
    // Only completion events come on this connection (it asks for no
    // others), and reading the ones there does not wait.
    while (XPending(d) > 0) {
        XEvent ev;
        XNextEvent(d, &ev);
        if (ev.type == completion_ && buffer_ &&
            reinterpret_cast<const XShmCompletionEvent&>(ev).shmseg == buffer_->segment.shmseg)
            buffer_->busy = false;
    }
}

// One buffer: at a movie's pace the server has long read a picture when the
// next comes, and a second would cost a screen's worth of memory. Only a
// picture that comes sooner waits.
X11Presenter::Buffer* X11Presenter::freeBuffer(int w, int h) {
    collect();
    if (buffer_ && buffer_->busy) {
        // The server has read it once it answers. A put it refused (the
        // window gone) sends no completion, so the buffer is free then too.
        XSync(xDisplay(display_), False);
        collect();
        buffer_->busy = false;
    }
    if (buffer_ && buffer_->image->width >= w && buffer_->image->height >= h) return buffer_.get();
    // Too small (the window grew): one of the size needed instead.
    if (buffer_) {
        w = std::max(w, buffer_->image->width);
        h = std::max(h, buffer_->image->height);
        dropBuffer();
    }
    buffer_ = makeBuffer(w, h);
    return buffer_.get();
}

bool X11Presenter::show(const Framebuffer& fb, const DesktopRect& area, int atX, int atY, int scale) {
    if (x11ConnectionLost() || area.w <= 0 || area.h <= 0) return true;
    Buffer* b = freeBuffer(area.w * scale, area.h * scale);
    if (!b) return false;
    const int pitch = b->image->bytes_per_line / int(sizeof(uint32_t));
    repeatPixels(fb.row(area.y) + area.x, fb.width, area.w, area.h, scale,
                 reinterpret_cast<uint32_t*>(b->image->data), pitch);
    Display* d = xDisplay(display_);
    XShmPutImage(d, window_, static_cast<GC>(gc_), b->image, 0, 0, atX, atY, unsigned(area.w * scale),
                 unsigned(area.h * scale), True);
    b->busy = true;
    XFlush(d);
    return true;
}

void X11Presenter::fillBlack(const std::vector<DesktopRect>& parts) {
    if (x11ConnectionLost() || parts.empty()) return;
    Display* d = xDisplay(display_);
    for (const DesktopRect& r : parts)
        if (r.w > 0 && r.h > 0)
            XFillRectangle(d, window_, static_cast<GC>(gc_), r.x, r.y, unsigned(r.w), unsigned(r.h));
    XFlush(d);
}

}  // namespace qms::host
