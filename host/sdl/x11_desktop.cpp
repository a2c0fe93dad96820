#include "host/sdl/x11_desktop.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/shape.h>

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
    if (XGetWindowProperty(d, w, name, 0, 4096, False, type, &actual, &format, &count, &after, &data) ==
            Success &&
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
    XSync(d, False);
    XSetErrorHandler(previous);
    XCloseDisplay(d);
    return yes;
}

void x11DeclareDecorationHints() {
    if (Display* d = XOpenDisplay(nullptr)) {
        XInternAtom(d, "_MOTIF_WM_HINTS", False);
        XCloseDisplay(d);
    }
}

bool x11ShapeWindow(SDL_Window* window, const std::vector<DesktopRect>& parts) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* d = info.info.x11.display;
    int event = 0, error = 0;
    if (!XShapeQueryExtension(d, &event, &error)) return false;
    std::vector<XRectangle> rects;
    for (const DesktopRect& p : parts)
        rects.push_back(XRectangle{short(p.x), short(p.y), (unsigned short)p.w, (unsigned short)p.h});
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
    return XQueryPointer(info.info.x11.display, info.info.x11.window, &root, &child, &x, &y, &wx, &wy, &mask);
}

std::vector<DesktopRect> x11Monitors() {
    std::vector<DesktopRect> out;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return out;
    int count = 0;
    if (XineramaIsActive(d))
        if (XineramaScreenInfo* heads = XineramaQueryScreens(d, &count)) {
            for (int i = 0; i < count; ++i) {
                DesktopRect m{heads[i].x_org, heads[i].y_org, heads[i].width, heads[i].height};
                bool seen = false;  // a cloned output shows the same head twice
                for (const DesktopRect& o : out) seen |= o.x == m.x && o.y == m.y && o.w == m.w && o.h == m.h;
                if (!seen && m.w > 0 && m.h > 0) out.push_back(m);
            }
            XFree(heads);
        }
    XCloseDisplay(d);
    return out;
}

}  // namespace qms::host
