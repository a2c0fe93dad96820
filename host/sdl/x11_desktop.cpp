// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/sdl/x11_desktop.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace qms::host {

namespace {

// A window that went away between two requests is an answer, not a reason
// to end the process (Xlib's own handler would).
int ignoreError(Display*, XErrorEvent*) { return 0; }

std::vector<unsigned long> property(Display* d, Window w, Atom name, Atom type) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> out;
    if (XGetWindowProperty(d, w, name, 0, 4096, False, type, &actual, &format, &count, &after, &data) == Success &&
        actual == type && format == 32 && data) {
        auto* items = reinterpret_cast<unsigned long*>(data);  // format 32 comes as longs
        out.assign(items, items + count);
    }
    if (data) XFree(data);
    return out;
}

}  // namespace

bool x11WindowManagerDoesFullScreen() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    auto previous = XSetErrorHandler(ignoreError);
    Window root = DefaultRootWindow(d);
    Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    Atom supported = XInternAtom(d, "_NET_SUPPORTED", False);
    Atom fullscreen = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
    bool yes = false;
    // EWMH: the root names the manager's check window, which names itself
    // (a stale property left by a manager that ended does not count).
    auto wm = property(d, root, check, XA_WINDOW);
    if (wm.size() == 1) {
        auto self = property(d, Window(wm[0]), check, XA_WINDOW);
        if (self.size() == 1 && self[0] == wm[0])
            for (unsigned long a : property(d, root, supported, XA_ATOM))
                if (Atom(a) == fullscreen) yes = true;
    }
    // Errors arrive asynchronously, so the queue is drained while the silent handler is still in
    // place.
    XSync(d, False);
    XSetErrorHandler(previous);
    XCloseDisplay(d);
    return yes;
}

std::string x11Resources() {
    // A connection of its own: Xlib reads the property once, as it connects.
    Display* d = XOpenDisplay(nullptr);
    if (!d) return {};
    const char* text = XResourceManagerString(d);
    std::string out = text ? text : "";
    XCloseDisplay(d);
    return out;
}

void x11DeclareDecorationHints() {
    if (Display* d = XOpenDisplay(nullptr)) {
        // False means the atom is created when it does not exist yet. It belongs to the server,
        // not to this connection, and so outlasts the close while other clients stay connected.
        XInternAtom(d, "_MOTIF_WM_HINTS", False);
        XCloseDisplay(d);
    }
}

bool x11ShapeWindow(SDL_Window* window, const std::vector<DesktopRect>& parts) {
    SDL_SysWMinfo info;
    // SDL reads this version to know the layout of the struct, so it must be filled in before the
    // call.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* d = info.info.x11.display;
    int event = 0, error = 0;
    if (!XShapeQueryExtension(d, &event, &error)) return false;
    std::vector<XRectangle> rects;
    for (const DesktopRect& p : parts)
        rects.push_back(XRectangle{short(p.x), short(p.y), (unsigned short)p.w, (unsigned short)p.h});
    // ShapeSet replaces the earlier shape instead of adding to it, so each call needs the full
    // list; an empty one leaves nothing of the window visible. Unsorted promises no order among
    // the parts.
    XShapeCombineRectangles(d, info.info.x11.window, ShapeBounding, 0, 0, rects.data(), int(rects.size()), ShapeSet,
                            Unsorted);
    XFlush(d);
    return true;
}

bool x11PointerPosition(SDL_Window* window, int& x, int& y) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    ::Window root = None, child = None;
    int wx = 0, wy = 0;
    unsigned int mask = 0;
    // The root coordinates go to x and y, those within the window are dropped. The result is false
    // when the pointer is on another X screen than the window.
    return XQueryPointer(info.info.x11.display, info.info.x11.window, &root, &child, &x, &y, &wx, &wy, &mask);
}

bool x11GrabInput(SDL_Window* window, bool on) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* d = info.info.x11.display;
    ::Window w = info.info.x11.window;
    if (!on) {
        XUngrabKeyboard(d, CurrentTime);
        XUngrabPointer(d, CurrentTime);
        XFlush(d);
        return true;
    }
    // The same requests as SDL's own, so that taking them again changes
    // nothing where SDL holds them already.
    const unsigned mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | FocusChangeMask;
    bool keyboard = XGrabKeyboard(d, w, True, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    bool pointer = XGrabPointer(d, w, False, mask, GrabModeAsync, GrabModeAsync, w, None, CurrentTime) == GrabSuccess;
    XFlush(d);
    return keyboard && pointer;
}

namespace {

int protocolErrors = 0;
char lastError[160] = "";
bool connectionLost = false;

int countError(Display* d, XErrorEvent* e) {
    char text[96] = "";
    XGetErrorText(d, e->error_code, text, sizeof text);
    snprintf(lastError, sizeof lastError, "%s (request %d.%d, resource 0x%lx)", text, e->request_code, e->minor_code,
             e->resourceid);
    ++protocolErrors;
    return 0;
}

int noteLoss(Display*) {
    connectionLost = true;
    return 0;
}

void keepProcess(Display*, void*) {}

}  // namespace

void x11CountErrors() { XSetErrorHandler(countError); }

void x11GuardConnection(void* display) {
    x11CountErrors();
    XSetIOErrorHandler(noteLoss);
    XSetIOErrorExitHandler(static_cast<Display*>(display), keepProcess, nullptr);
}

bool x11ConnectionLost() { return connectionLost; }

int x11TakeErrors(std::string& last) {
    int n = protocolErrors;
    protocolErrors = 0;
    last = lastError;
    return n;
}

unsigned long x11WindowId(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return info.info.x11.window;
}

void x11Show(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    XMapRaised(info.info.x11.display, info.info.x11.window);
    XFlush(info.info.x11.display);
}

unsigned long x11DestroyedWindow(const void* sdlSysWmMessage) {
    auto* msg = static_cast<const SDL_SysWMmsg*>(sdlSysWmMessage);
    if (!msg || msg->subsystem != SDL_SYSWM_X11 || msg->msg.x11.event.type != DestroyNotify) return 0;
    return msg->msg.x11.event.xdestroywindow.window;
}

void x11ForgetDestroyed(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    XEvent unmapped{};
    unmapped.xunmap.type = UnmapNotify;
    unmapped.xunmap.display = info.info.x11.display;
    unmapped.xunmap.event = info.info.x11.window;
    unmapped.xunmap.window = info.info.x11.window;
    XPutBackEvent(info.info.x11.display, &unmapped);
}

void x11Unmap(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    XUnmapWindow(info.info.x11.display, info.info.x11.window);
    // Waits until the server has carried out the unmapping; a flush would only send it.
    XSync(info.info.x11.display, False);
}

namespace {

bool sameRect(const DesktopRect& a, const DesktopRect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

// Adds `m` unless it is empty or already there (a cloned output shows the
// same rectangle twice).
void addMonitor(std::vector<DesktopRect>& out, const DesktopRect& m) {
    for (const DesktopRect& o : out)
        if (sameRect(o, m)) return;
    if (m.w > 0 && m.h > 0) out.push_back(m);
}

// RandR 1.5 monitors: the one marked primary first, else the one that shows
// the primary output; the server's own order (Xinerama's) may put any first.
bool randrMonitors(Display* d, std::vector<DesktopRect>& out) {
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(d, &event, &error) || !XRRQueryVersion(d, &major, &minor) || (major == 1 && minor < 5) ||
        major < 1)
        return false;
    Window root = DefaultRootWindow(d);
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(d, root, True, &count);
    if (!monitors) return false;
    RROutput primaryOutput = XRRGetOutputPrimary(d, root);
    int first = -1;
    for (int i = 0; i < count && first < 0; ++i)
        if (monitors[i].primary) first = i;
    for (int i = 0; i < count && first < 0; ++i)
        for (int o = 0; o < monitors[i].noutput; ++o)
            if (primaryOutput != None && monitors[i].outputs[o] == primaryOutput) first = i;
    if (first < 0) first = 0;
    auto rect = [&](int i) {
        return DesktopRect{monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height};
    };
    if (count > 0) addMonitor(out, rect(first));
    for (int i = 0; i < count; ++i)
        if (i != first) addMonitor(out, rect(i));
    XRRFreeMonitors(monitors);
    return !out.empty();
}

}  // namespace

std::vector<DesktopRect> x11Monitors() {
    std::vector<DesktopRect> out;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return out;
    // Xinerama's heads span every screen of the display, RandR's monitors
    // only the default screen; RandR says which monitor is the primary one,
    // where Xinerama's order may put any first.
    int count = 0;
    if (XineramaIsActive(d))
        if (XineramaScreenInfo* heads = XineramaQueryScreens(d, &count)) {
            for (int i = 0; i < count; ++i)
                addMonitor(out, DesktopRect{heads[i].x_org, heads[i].y_org, heads[i].width, heads[i].height});
            XFree(heads);
        }
    std::vector<DesktopRect> monitors;
    if (randrMonitors(d, monitors)) {
        auto primary =
            std::find_if(out.begin(), out.end(), [&](const DesktopRect& m) { return sameRect(m, monitors[0]); });
        if (out.empty())
            out = monitors;
        else if (primary != out.end())
            std::rotate(out.begin(), primary, primary + 1);
    }
    XCloseDisplay(d);
    return out;
}

bool x11WindowPlace(SDL_Window* window, DesktopRect& place) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* d = info.info.x11.display;
    XWindowAttributes a{};
    ::Window child = None;
    if (!XGetWindowAttributes(d, info.info.x11.window, &a) ||
        !XTranslateCoordinates(d, info.info.x11.window, a.root, 0, 0, &place.x, &place.y, &child))
        return false;
    place.w = a.width;
    place.h = a.height;
    return true;
}

std::optional<unsigned long> parseDaemonWindowId(const std::string& text) {
    bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    std::string digits = hex ? text.substr(2) : text;
    // The length limit, leading zeros included, keeps the number well inside 64 bits, so strtoull
    // cannot overflow. A bare "0x" is too short to count as hex and fails on its 'x' below.
    if (digits.empty() || digits.size() > (hex ? 8u : 10u)) return std::nullopt;
    for (char c : digits) {
        auto u = static_cast<unsigned char>(c);
        if (!(hex ? isxdigit(u) : isdigit(u))) return std::nullopt;
    }
    // The loop above has ruled out the signs and blanks strtoull would accept. "0x2a00007" gives
    // 44040199.
    unsigned long long id = strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
    // X resource ids have 29 bits; 0 is no window.
    if (id == 0 || id > 0x1FFFFFFFull) return std::nullopt;
    return static_cast<unsigned long>(id);
}

bool X11DaemonWindow::size(unsigned long window, int& width, int& height) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    auto previous = XSetErrorHandler(ignoreError);
    XWindowAttributes a{};
    // An InputOnly window is refused because nothing can be drawn in it. On failure width and
    // height keep the caller's values.
    bool ok = XGetWindowAttributes(d, Window(window), &a) != 0 && a.c_class == InputOutput && a.width > 0 &&
              a.height > 0;
    XSetErrorHandler(previous);
    XCloseDisplay(d);
    if (ok) {
        width = a.width;
        height = a.height;
    }
    return ok;
}

std::unique_ptr<X11DaemonWindow> X11DaemonWindow::cover(unsigned long window, std::string& error) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        error = "the display cannot be opened";
        return nullptr;
    }
    x11GuardConnection(d);
    std::unique_ptr<X11DaemonWindow> w(new X11DaemonWindow());
    w->display_ = d;
    w->parent_ = window;
    auto previous = XSetErrorHandler(ignoreError);
    XWindowAttributes a{};
    if (XGetWindowAttributes(d, Window(window), &a) != 0 && a.c_class == InputOutput) {
        // Its size changes come to us; any number of clients may ask for them.
        XSelectInput(d, Window(window), StructureNotifyMask);
        XSetWindowAttributes set{};
        set.background_pixel = 0;      // black until the first frame
        set.override_redirect = True;  // never framed, should the daemon's window be the root
        set.event_mask = 0;
        w->child_ = XCreateWindow(d, Window(window), 0, 0, unsigned(a.width), unsigned(a.height), 0, CopyFromParent,
                                  InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect | CWEventMask, &set);
        XMapWindow(d, Window(w->child_));
    }
    XSync(d, False);
    XWindowAttributes made{};
    bool ok = w->child_ && XGetWindowAttributes(d, Window(w->child_), &made) != 0;
    XSetErrorHandler(previous);
    if (!ok) {
        error = "it is no window on this display";
        w->child_ = 0;
        return nullptr;
    }
    return w;
}

X11DaemonWindow::~X11DaemonWindow() {
    auto* d = static_cast<Display*>(display_);
    auto previous = XSetErrorHandler(ignoreError);
    // When the daemon's window is gone the server has destroyed the child with it, and the id must
    // not be used again.
    if (child_ && !gone_) XDestroyWindow(d, Window(child_));
    XSync(d, False);
    XSetErrorHandler(previous);
    XCloseDisplay(d);
}

bool X11DaemonWindow::follow() {
    auto* d = static_cast<Display*>(display_);
    if (gone_) return true;
    auto previous = XSetErrorHandler(ignoreError);
    // XPending does not block, so this handles what has arrived and returns. Of several queued
    // size changes the last one wins.
    while (XPending(d) > 0) {
        XEvent ev{};
        XNextEvent(d, &ev);
        if (ev.type == DestroyNotify && ev.xdestroywindow.window == Window(parent_)) {
            gone_ = true;
        } else if (ev.type == ConfigureNotify && ev.xconfigure.window == Window(parent_) && !gone_) {
            XResizeWindow(d, Window(child_), unsigned(ev.xconfigure.width), unsigned(ev.xconfigure.height));
        }
    }
    XFlush(d);
    XSetErrorHandler(previous);
    return !gone_;  // gone now, and reported this once
}

void x11SelectNoInput(void* display, unsigned long window) {
    auto* d = static_cast<Display*>(display);
    // This replaces the whole event mask of this client on the window, dropping the input events
    // asked for earlier; the masks of other clients are kept apart and do not change.
    XSelectInput(d, Window(window), ExposureMask | StructureNotifyMask);
    XFlush(d);
}

}  // namespace qms::host
