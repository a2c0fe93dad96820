// SPDX-License-Identifier: GPL-3.0-or-later
// In a screen-saver daemon's window.
// A daemon (XScreenSaver, xsecurelock) starts the saver as its hack with the
// window to draw into in XSCREENSAVER_WINDOW. The saver's screen is then that
// window; the daemon holds the keyboard and mouse, decides when the saver
// ends (with SIGTERM) and asks for any password itself. So no window of our
// own is shown, nothing is grabbed, and no input reaches the program: none
// can start its password prompt.
#include "host/sdl/sdl_host.h"

#include <SDL_syswm.h>

#include <cstdio>
#include <cstring>

#include "host/sdl/x11_desktop.h"

namespace qms::host {

bool SdlHost::findDaemonWindow(std::string& error) {
    const char* value = SDL_getenv("XSCREENSAVER_WINDOW");
    if (!value || !*value) return true;
    auto id = parseDaemonWindowId(value);
    if (!id) {
        error = std::string("XSCREENSAVER_WINDOW must be a window id in decimal or 0x hex, not \"") + value + "\"";
        return false;
    }
    int w = 0, h = 0;
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") != 0 || !X11DaemonWindow::size(*id, w, h)) {
        error = std::string("XSCREENSAVER_WINDOW ") + value + " is no window on this display";
        return false;
    }
    daemonWindow_ = id;
    fb_ = Framebuffer(w, h);
    primary_ = SDL_Rect{0, 0, w, h};
    return true;
}

bool SdlHost::startInDaemonWindow() {
    // Drawn through a child window of our own that follows the daemon's
    // window: the daemon's window keeps its own event selection and cursor.
    std::string error;
    daemon_ = X11DaemonWindow::cover(*daemonWindow_, error);
    if (daemon_) window_ = SDL_CreateWindowFrom(reinterpret_cast<void*>(daemon_->child()));
    if (!window_) {
        if (error.empty()) error = SDL_GetError();
        log("no window: " + error);
        fprintf(stderr, "qmsmov: cannot draw into the window of XSCREENSAVER_WINDOW: %s\n", error.c_str());
        daemon_.reset();
        return false;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11)
        x11SelectNoInput(info.info.x11.display, info.info.x11.window);
    guardDisplay();
    view_ = SDL_Rect{0, 0, fb_.width, fb_.height};
    at_ = SDL_Point{0, 0};
    log("daemon's window " + std::to_string(fb_.width) + "x" + std::to_string(fb_.height) +
        ", input left to the daemon");
    SDL_PumpEvents();
    present();
    return true;
}

bool SdlHost::daemonOwns(const SDL_Event& ev) const {
    if (!daemon_) return false;
    switch (ev.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
        case SDL_TEXTEDITING:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL:
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION:
        case SDL_QUIT: return true;
        // Focus and closing are the daemon's business too; exposure is ours.
        case SDL_WINDOWEVENT: return ev.window.event != SDL_WINDOWEVENT_EXPOSED;
        default: return false;
    }
}

}  // namespace qms::host
