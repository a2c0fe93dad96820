// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/x11_screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

namespace qms::test {

struct X11Screen::Connection {
    Display* display = nullptr;
    bool fixes = false;
    ~Connection() {
        if (display) XCloseDisplay(display);
    }
};

X11Screen::X11Screen(std::unique_ptr<Connection> c) : c_(std::move(c)) {}
X11Screen::~X11Screen() = default;

std::unique_ptr<X11Screen> X11Screen::open() {
    auto c = std::make_unique<Connection>();
    c->display = XOpenDisplay(nullptr);
    if (!c->display) return nullptr;
    int event = 0, error = 0, major = 5, minor = 0;
    c->fixes = XFixesQueryExtension(c->display, &event, &error) && XFixesQueryVersion(c->display, &major, &minor);
    return std::unique_ptr<X11Screen>(new X11Screen(std::move(c)));
}

int X11Screen::width() const { return DisplayWidth(c_->display, DefaultScreen(c_->display)); }
int X11Screen::height() const { return DisplayHeight(c_->display, DefaultScreen(c_->display)); }

std::optional<uint32_t> X11Screen::pixel(int x, int y) const {
    XImage* image = XGetImage(c_->display, DefaultRootWindow(c_->display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return std::nullopt;
    uint32_t value = uint32_t(XGetPixel(image, 0, 0) & 0xFFFFFF);
    XDestroyImage(image);
    return value;
}

void X11Screen::pointer(int& x, int& y) const {
    Window root = 0, child = 0;
    int wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(c_->display, DefaultRootWindow(c_->display), &root, &child, &x, &y, &wx, &wy, &mask);
}

std::optional<bool> X11Screen::cursorShown() const {
    if (!c_->fixes) return std::nullopt;
    XFixesCursorImage* cursor = XFixesGetCursorImage(c_->display);
    if (!cursor) return std::nullopt;
    bool seen = false;
    for (int i = 0; i < int(cursor->width) * int(cursor->height); ++i) seen |= (cursor->pixels[i] >> 24) != 0;
    XFree(cursor);
    return seen;
}

X11Screen::Free X11Screen::free() const {
    Display* d = c_->display;
    Window root = DefaultRootWindow(d);
    bool keyboard = XGrabKeyboard(d, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    bool mouse = XGrabPointer(d, root, False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime) ==
                 GrabSuccess;
    XUngrabKeyboard(d, CurrentTime);
    XUngrabPointer(d, CurrentTime);
    XSync(d, False);
    return {keyboard, mouse};
}

bool X11Screen::hold(bool on) {
    Display* d = c_->display;
    Window root = DefaultRootWindow(d);
    bool held = false;
    if (on) {
        held = XGrabKeyboard(d, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
        held &= XGrabPointer(d, root, False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
    } else {
        XUngrabKeyboard(d, CurrentTime);
        XUngrabPointer(d, CurrentTime);
    }
    XSync(d, False);
    return held;
}

}  // namespace qms::test
