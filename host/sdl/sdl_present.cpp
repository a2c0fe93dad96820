// SPDX-License-Identifier: GPL-3.0-or-later
// The framebuffer onto the windows.
#include "host/sdl/sdl_host.h"

#include <algorithm>
#include <cstring>

#include "host/sdl/desktop_scale.h"
#include "host/sdl/x11_desktop.h"
#include "host/sdl/x11_present.h"

namespace qms::host {

void SdlHost::present() {
    // Round the saver's screen (other monitors within the first display) is black.
    if (mode_ == Mode::Saver && window_) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        if (at_.x || at_.y || w != view_.w || h != view_.h) {
            if (X11Presenter* p = presenter()) {
                const int right = at_.x + view_.w, bottom = at_.y + view_.h;
                p->fillBlack({{0, 0, w, at_.y},
                              {0, bottom, w, h - bottom},
                              {0, at_.y, at_.x, view_.h},
                              {right, at_.y, w - right, view_.h}});
            } else if (SDL_Surface* s = windowSurface()) {
                SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
            }
        }
    }
    presentArea(0, 0, fb_.width, fb_.height);
}

SDL_Surface* SdlHost::windowSurface() {
    if (!window_) return nullptr;
    if (fb_.lent()) {
        // SDL makes the window a new surface when its size changed, and frees
        // the one the framebuffer lives in as it does: the pixels go back to
        // the framebuffer's own memory first.
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        if (w == lentTo_->w && h == lentTo_->h && showsWholeScreen(lentTo_)) return lentTo_;
        takeBackScreen();
    }
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    if (s && showsWholeScreen(s)) {
        fb_.lend(static_cast<uint32_t*>(s->pixels));
        lentTo_ = s;
    }
    return s;
}

// Saver mode on a window of the screen's size in the framebuffer's own
// format: the framebuffer can live in the window's surface, so that what the
// program draws is shown without a copy.
bool SdlHost::showsWholeScreen(const SDL_Surface* s) const {
    return mode_ == Mode::Saver && s->format->format == SDL_PIXELFORMAT_RGB888 && !SDL_MUSTLOCK(s) && s->pixels &&
           s->w == fb_.width && s->h == fb_.height && s->pitch == fb_.width * int(sizeof(uint32_t)) && view_.x == 0 &&
           view_.y == 0 && view_.w == fb_.width && view_.h == fb_.height && at_.x == 0 && at_.y == 0;
}

void SdlHost::takeBackScreen() {
    fb_.reclaim();
    lentTo_ = nullptr;
}

void SdlHost::presentArea(int left, int top, int right, int bottom) {
    if (daemon_ && daemon_->gone()) return;
    // SDL may let a surface go for a reason of its own: it then refuses to
    // show it and makes a new one when asked. The pixels of one that the
    // framebuffer lives in are still there until then; they are taken back
    // and shown once more through the new surface.
    if (!showArea(left, top, right, bottom) && fb_.lent()) {
        takeBackScreen();
        showArea(left, top, right, bottom);
    }
    if (!presented_) {
        presented_ = true;
        log("first frame presented");
    }
}

X11Presenter* SdlHost::presenter() {
    if (!presenter_ && !presenterTried_ && window_ && std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) {
        presenterTried_ = true;
        if (fb_.lent()) takeBackScreen();
        presenter_ = X11Presenter::open(window_);
        log(presenter_ ? "shown through shared memory without waiting for the server"
                       : "no shared memory with the X server: shown through SDL's surface");
    }
    return presenter_.get();
}

void SdlHost::dropPresenter() {
    presenter_.reset();
    presenterTried_ = false;
}

bool SdlHost::showArea(int left, int top, int right, int bottom) {
    X11Presenter* presenting = presenter();
    // Otherwise the window's own surface: no graphics driver needed.
    SDL_Surface* surface = presenting ? nullptr : windowSurface();
    if (!presenting && !surface) return true;
    SDL_Rect area{std::max({left, 0, view_.x}), std::max({top, 0, view_.y}), 0, 0};
    area.w = std::min({right, fb_.width, view_.x + view_.w}) - area.x;
    area.h = std::min({bottom, fb_.height, view_.y + view_.h}) - area.y;
    if (area.w <= 0 || area.h <= 0) return true;
    SDL_Rect dst{(area.x - view_.x) * scale_ + at_.x, (area.y - view_.y) * scale_ + at_.y, area.w * scale_,
                 area.h * scale_};
    if (presenting) {
        if (presenting->show(fb_, DesktopRect{area.x, area.y, area.w, area.h}, dst.x, dst.y, scale_)) return true;
        presenter_.reset();
        log("the X server took no more shared memory: shown through SDL's surface");
        if (!(surface = windowSurface())) return true;
    }
    if (fb_.lent()) {
        // Drawn into the surface already.
    } else if (surface->format->format == SDL_PIXELFORMAT_RGB888 && dst.x + dst.w <= surface->w &&
               dst.y + dst.h <= surface->h) {
        SDL_LockSurface(surface);
        const int pitch = surface->pitch / int(sizeof(uint32_t));
        repeatPixels(fb_.row(area.y) + area.x, fb_.width, area.w, area.h, scale_,
                     static_cast<uint32_t*>(surface->pixels) + size_t(dst.y) * size_t(pitch) + size_t(dst.x), pitch);
        SDL_UnlockSurface(surface);
    } else {
        SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(
            fb_.data(), fb_.width, fb_.height, 32, fb_.width * int(sizeof(uint32_t)), SDL_PIXELFORMAT_RGB888);
        if (src) {
            // SDL's stretch repeats pixels (nearest), as repeatPixels does.
            if (scale_ == 1)
                SDL_BlitSurface(src, &area, surface, &dst);
            else
                SDL_BlitScaled(src, &area, surface, &dst);
            SDL_FreeSurface(src);
        }
    }
    SDL_Rect shown{0, 0, surface->w, surface->h}, update{};
    return !SDL_IntersectRect(&dst, &shown, &update) || SDL_UpdateWindowSurfaceRects(window_, &update, 1) == 0;
}

void SdlHost::arrange(const std::vector<TopLevel>& windows) {
    if (mode_ != Mode::Configure || !window_ || windows == tops_) return;
    tops_ = windows;
    if (windows.empty()) {
        SDL_HideWindow(window_);
        view_ = SDL_Rect{};
        return;
    }
    // One window of the desktop round all of the program's windows: the
    // framebuffer is one picture of the screen, and one window onto it never
    // shows a window's pixels where another one's should be.
    int l = fb_.width, t = fb_.height, r = 0, b = 0;
    for (const TopLevel& w : windows) {
        l = std::min(l, w.left);
        t = std::min(t, w.top);
        r = std::max(r, w.right);
        b = std::max(b, w.bottom);
    }
    l = std::max(l, 0);
    t = std::max(t, 0);
    r = std::min(r, fb_.width);
    b = std::min(b, fb_.height);
    if (r <= l || b <= t) return;
    bool shown = SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN;
    // Where the user moved the window, the windows it holds move with it;
    // the first time it stands where the program put them. Either way it
    // stays inside the primary monitor.
    int dx = primary_.x, dy = primary_.y;
    // (The program's coordinates are the desktop's divided by the scale.)
    const int k = scale_;
    if (shown) {
        int wx = 0, wy = 0;
        SDL_GetWindowPosition(window_, &wx, &wy);
        dx = wx - view_.x * k;
        dy = wy - view_.y * k;
    }
    int x = std::max(primary_.x, std::min(l * k + dx, primary_.x + primary_.w - (r - l) * k));
    int y = std::max(primary_.y, std::min(t * k + dy, primary_.y + primary_.h - (b - t) * k));
    view_ = SDL_Rect{l, t, r - l, b - t};
    at_ = SDL_Point{0, 0};
    SDL_SetWindowTitle(window_, windows.front().title.c_str());
    SDL_SetWindowSize(window_, view_.w * k, view_.h * k);
    SDL_SetWindowPosition(window_, x, y);
    // Between the windows the desktop shows, not a desktop of the program's.
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) {
        std::vector<DesktopRect> parts;
        for (const TopLevel& w : windows)
            parts.push_back(
                DesktopRect{(w.left - l) * k, (w.top - t) * k, (w.right - w.left) * k, (w.bottom - w.top) * k});
        x11ShapeWindow(window_, parts);
    }
    if (!shown) {
        SDL_ShowWindow(window_);
        // A window of a fixed size, before it maps: a tiling compositor
        // floats it at that size. (SDL tells the compositor the size limits
        // of a window that is not resizable only when that changes.)
        if (wayland_) {
            SDL_SetWindowResizable(window_, SDL_TRUE);
            SDL_SetWindowResizable(window_, SDL_FALSE);
        }
        SDL_RaiseWindow(window_);
        // An override-redirect window gets the keyboard from no manager.
        if (plain_) SDL_SetWindowInputFocus(window_);
    }
    log("window " + std::to_string(view_.w * k) + "x" + std::to_string(view_.h * k) + " at " + std::to_string(x) +
        "," + std::to_string(y) + " \"" + windows.front().title + "\"");
    present();
}

}  // namespace qms::host
