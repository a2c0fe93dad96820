// SPDX-License-Identifier: GPL-3.0-or-later
// Where the saver's screen is on the desktop, and the black over the other
// monitors.
#include "host/sdl/sdl_host.h"

#include <SDL_syswm.h>

#include <algorithm>
#include <cstring>

#include "host/sdl/desktop_scale.h"
#include "host/sdl/wayland_frames.h"
#include "host/sdl/x11_desktop.h"

namespace qms::host {

void SdlHost::pickScale() {
    ScaleSources sources;
    sources.asked = askedScale_;
    sources.screenWidth = primary_.w;
    sources.screenHeight = primary_.h;
    // On X the desktop says it in the resources and the environment. On
    // Wayland SDL 2 gives the window a buffer of scale 1, which the
    // compositor itself enlarges by its output's scale, and does not tell
    // that scale: the desktop's sources would count twice there, so only
    // QMS_SCALE applies. A window whose buffer follows the output's scale
    // would put that scale in sources.outputScale here.
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) {
        const char* gdk = SDL_getenv("GDK_SCALE");
        sources.gdkScale = gdk ? gdk : "";
        sources.resources = x11Resources();
    }
    ScaleChoice choice = chooseScale(sources);
    scale_ = choice.scale;
    if (scale_ == 1) return;
    // The program sees a screen of the monitor's size in scaled pixels:
    // it centres and keeps its windows inside that.
    fb_ = Framebuffer(primary_.w / scale_, primary_.h / scale_);
    cx_ = std::clamp(floorDiv(cx_, scale_), 0, fb_.width - 1);
    cy_ = std::clamp(floorDiv(cy_, scale_), 0, fb_.height - 1);
    log("the dialogs' window at scale " + std::to_string(scale_) + " (" + choice.from + "), a screen of " +
        std::to_string(fb_.width) + "x" + std::to_string(fb_.height));
}

void SdlHost::placeView() {
    DesktopRect place;
    if (mode_ != Mode::Saver || daemon_ || !window_ || !x11WindowPlace(window_, place)) return;
    SDL_Point at{std::max(primary_.x - place.x, 0), std::max(primary_.y - place.y, 0)};
    if (at.x == at_.x && at.y == at_.y) return;
    at_ = at;
    log("the saver's screen at " + std::to_string(at_.x) + "," + std::to_string(at_.y) + " in its window");
}

void SdlHost::fillBlack(SDL_Window* w) {
    if (SDL_Surface* s = SDL_GetWindowSurface(w)) {
        SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
        SDL_UpdateWindowSurface(w);
    }
}

void SdlHost::coverMonitors() {
    for (SDL_Window* w : blackouts_) SDL_DestroyWindow(w);
    blackouts_.clear();
    SDL_SetHint("SDL_X11_FORCE_OVERRIDE_REDIRECT", plain_ ? "1" : "0");
    auto cover = [&](int x, int y, int w, int h, Uint32 extra) {
        SDL_Window* win = SDL_CreateWindow(
            "qmsmov", x, y, w, h, SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP | extra);
        if (!win) return;
        fillBlack(win);
        blackouts_.push_back(win);
    };
    std::vector<SDL_Rect> displays;
    for (int d = 0; d < SDL_GetNumVideoDisplays(); ++d) {
        SDL_Rect b{};
        if (SDL_GetDisplayBounds(d, &b) == 0) displays.push_back(b);
    }
    SDL_Rect first = displays.empty() ? primary_ : displays[0];
    int others = 0;
    // On X every monitor the server reports, whatever outputs SDL lists, but
    // the primary one, where the saver's window stands.
    std::vector<DesktopRect> heads;
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) heads = x11Monitors();
    for (size_t i = 1; i < heads.size(); ++i) {
        SDL_Rect head{heads[i].x, heads[i].y, heads[i].w, heads[i].h}, both{};
        // A monitor inside the primary one is a clone of it.
        if (SDL_IntersectRect(&head, &primary_, &both) && SDL_RectEquals(&both, &head)) {
            ++others;
            continue;
        }
        // A whole output of SDL's is asked for full screen there.
        bool output = false;
        for (const SDL_Rect& b : displays) output |= SDL_RectEquals(&b, &head);
        cover(head.x, head.y, head.w, head.h, output ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    }
    for (size_t d = 1; d < displays.size() && heads.empty(); ++d) {
        // A display over the first is a clone of it, or one of another X
        // screen, where SDL puts no window (it would land on this screen).
        if (SDL_HasIntersection(&displays[d], &first)) {
            ++others;
            continue;
        }
        cover(displays[d].x, displays[d].y, displays[d].w, displays[d].h, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    SDL_SetHint("SDL_X11_FORCE_OVERRIDE_REDIRECT", "0");
    log(std::to_string(blackouts_.size()) + " other monitors covered black" +
        (others ? ", " + std::to_string(others) +
                      (heads.empty() ? " displays over the first" : " inside the primary") + " left alone"
                : ""));
    // The saver's own window stays above the black ones.
    if (window_) SDL_RaiseWindow(window_);
}

// A Wayland window shows only once the compositor has made it full screen
// on its output, which takes it a round trip or more (and, on a busy
// machine, its while): the program's first picture waits until every output
// is covered, or a second at most.
void SdlHost::waitUntilShown() {
    std::vector<wl_surface*> surfaces;
    for (SDL_Window* w : blackouts_) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(w, &info) && info.subsystem == SDL_SYSWM_WAYLAND)
            surfaces.push_back(info.info.wl.surface);
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_WAYLAND)
        surfaces.push_back(info.info.wl.surface);
    WaylandFrames frames(wayland_, surfaces);
    auto draw = [this] {
        for (SDL_Window* w : blackouts_) fillBlack(w);
        present();
    };
    draw();
    // A window the compositor configured anew is drawn again: it is shown
    // once it has answered with a picture.
    int seen = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    size_t shown = frames.wait(1000, [&] {
        SDL_PumpEvents();
        int now = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
        if (now != seen) draw();
        seen = now;
    });
    if (shown == frames.count())
        log("every output shown");
    else
        log(std::to_string(frames.count() - shown) + " of " + std::to_string(frames.count()) +
            " windows not shown after a second; running on");
}

}  // namespace qms::host
