// SPDX-License-Identifier: GPL-3.0-or-later
// The host's start and end, its windows, and the wait for events.
#include "host/sdl/sdl_host.h"

#include <SDL_syswm.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <system_error>

#include "host/sdl/quietly.h"
#include "host/sdl/x11_desktop.h"
#include "host/sdl/x11_present.h"
#include "host/clock.h"
#include "host/signals.h"
#include "host/ticks.h"

namespace qms::host {

static void setHints() {
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Alt+Tab is a key like any other while the saver holds the keyboard:
    // SDL would minimise its full-screen window and so let the grab go.
    SDL_SetHint(SDL_HINT_ALLOW_ALT_TAB_WHILE_GRABBED, "0");
}

std::unique_ptr<SdlHost> SdlHost::createOn(const char* driver, std::string& error) {
    setHints();
    x11CountErrors();  // before SDL's connections open (x11_desktop.h)
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver, SDL_HINT_OVERRIDE);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    bool noDisplay = true;
    return onVideo(error, noDisplay);
}

std::unique_ptr<SdlHost> SdlHost::create(std::string& error, bool& noDisplay) {
    setHints();
    x11CountErrors();  // before SDL's connections open (x11_desktop.h)
    noDisplay = true;
    // Only a driver that shows a window will do; SDL would otherwise fall
    // back to an off-screen one and the saver would run invisibly.
    auto shows = [](const char* driver) {
        return driver && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0);
    };
    if (const char* named = SDL_getenv("SDL_VIDEODRIVER"); named && *named && !shows(named)) {
        error = std::string("the video driver ") + named + " shows no window";
        return nullptr;
    }
    auto set = [](const char* name) { return SDL_getenv(name) && *SDL_getenv(name); };
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
        error = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return nullptr;
    }
    // The display libraries under SDL report each driver that finds no
    // display on standard error; SDL's own answer says enough.
    if (quietly([] { return SDL_Init(SDL_INIT_VIDEO); }) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    if (!shows(SDL_GetCurrentVideoDriver())) {
        // None named, so SDL tried each and fell back to an off-screen one.
        error = std::string("the display named cannot be opened (SDL fell back to its ") +
                SDL_GetCurrentVideoDriver() + " driver)";
        SDL_Quit();
        return nullptr;
    }
    return onVideo(error, noDisplay);
}

// A host that cannot start goes at once, and its destructor shuts SDL's
// video down: nothing touches SDL after that.
std::unique_ptr<SdlHost> SdlHost::onVideo(std::string& error, bool& noDisplay) {
    std::unique_ptr<SdlHost> h(new SdlHost());
    // The screen is our own framebuffer copied to the window: on X11 no 3D
    // driver is needed. SDL's Wayland driver has no plain framebuffer, and
    // shows nothing without its renderer's.
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0 || mode.w <= 0 || mode.h <= 0) {
        error = SDL_GetError();
        return nullptr;
    }
    h->primary_ = SDL_Rect{0, 0, mode.w, mode.h};
    SDL_GetDisplayBounds(0, &h->primary_);
    // SDL lists the outputs; one X screen split into heads (Xinerama) is one
    // display to it, so the X server is asked for the primary head.
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0)
        if (auto heads = x11Monitors(); !heads.empty())
            h->primary_ = SDL_Rect{heads[0].x, heads[0].y, heads[0].w, heads[0].h};
    h->fb_ = Framebuffer(h->primary_.w, h->primary_.h);
    if (!h->findDaemonWindow(error)) {
        noDisplay = false;
        return nullptr;
    }
    SDL_GetGlobalMouseState(&h->cx_, &h->cy_);
    h->cx_ -= h->primary_.x;  // screen coordinates start at the primary monitor
    h->cy_ -= h->primary_.y;
    // Characters come from the display's text input for the whole run.
    SDL_StartTextInput();
    h->wakeEvent_ = SDL_RegisterEvents(1);
    h->watchSignals();
    return h;
}

void SdlHost::watchSignals() {
    const int signals = shutdownSignalFd();
    if (signals < 0 || wakeEvent_ == Uint32(-1)) return;
    stopWatch_ = eventfd(0, EFD_CLOEXEC);
    if (stopWatch_ < 0) return;
    auto watch = [this, signals] {
        pollfd fds[2] = {{signals, POLLIN, 0}, {stopWatch_, POLLIN, 0}};
        for (;;) {
            if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
            if (fds[1].revents) return;
            if (fds[0].revents & POLLIN) {
                char drain[16];
                while (read(signals, drain, sizeof drain) > 0) {
                }
                wake();
            }
        }
    };
    // Without the watcher (no thread to be had) the wait looks for the
    // signal every so often instead.
    try {
        signalWatch_ = std::thread(watch);
    } catch (const std::system_error&) {
        log("no thread to watch for signals: the wait looks for them every 100 ms");
        close(stopWatch_);
        stopWatch_ = -1;
    }
}

void SdlHost::stopWatchingSignals() {
    if (signalWatch_.joinable()) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(stopWatch_, &one, sizeof one);
        signalWatch_.join();
    }
    if (stopWatch_ >= 0) close(stopWatch_);
    stopWatch_ = -1;
}

void SdlHost::wake() {
    if (wakeEvent_ == 0 || wakeEvent_ == Uint32(-1)) return;
    // One wake-up waiting is enough: the flag says so in one step, for any
    // number of threads at once.
    if (wakeWaiting_.exchange(true)) return;
    SDL_Event ev{};
    ev.type = wakeEvent_;
    if (SDL_PushEvent(&ev) != 1) wakeWaiting_ = false;
}

// The host goes as the run ends, once the program has put back all it
// changed: the sound device first, then the windows, then the display.
// What would hold the exit is skipped: the sound driver's own shutdown
// (a hot-plug thread that looks for cards every so often) is left to the
// process's end, and the windows leave the screen before SDL sees them go,
// so that it asks no window manager to leave full screen.
SdlHost::~SdlHost() {
    stopWatchingSignals();
    audio_.release(false);
    // The framebuffer may live in the window's surface, which goes with it;
    // nothing draws any more.
    fb_ = Framebuffer();
    lentTo_ = nullptr;
    presenter_.reset();
    // On a display whose connection is lost SDL's teardown would wait for
    // the server for ever; the windows went with the connection.
    if (x11ConnectionLost()) return;
    const bool x11 = std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0;
    for (SDL_Window* w : blackouts_) {
        if (x11) x11Unmap(w);
        SDL_DestroyWindow(w);
    }
    if (window_) {
        if (x11 && !daemon_) x11Unmap(window_);
        SDL_DestroyWindow(window_);
    }
    daemon_.reset();  // our child of the daemon's window
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlHost::start(Mode mode) {
    mode_ = mode;
    if (mode == Mode::Saver && daemonWindow_) return startInDaemonWindow();
    Uint32 flags = SDL_WINDOW_SHOWN;
    int x = 0, y = 0;
    // The saver's windows ask for the desktop's full-screen state, the
    // dialogs' window for no decorations; where no window manager keeps that
    // state (none runs, or one without EWMH, which frames every window
    // whatever it is asked) they are override-redirect, so that no frame or
    // title bar is put round them.
    plain_ = std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0 && !x11WindowManagerDoesFullScreen();
    SDL_SetHint("SDL_X11_FORCE_OVERRIDE_REDIRECT", plain_ ? "1" : "0");
    if (mode == Mode::Saver) {
        // With no manager to keep the full-screen state, asking for it would
        // only have SDL wait for one to answer: an override-redirect window
        // at the monitor's bounds covers it as well, at once.
        flags |= (plain_ ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP |
                 SDL_WINDOW_INPUT_GRABBED;
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        SDL_Rect b{};
        SDL_GetDisplayBounds(0, &b);
        // The window covers SDL's first display; the saver's screen shows at
        // the primary monitor's place in it, the rest black. On X it starts on
        // the primary monitor (SDL's first output may be another), and the
        // window manager may make it wider (placeView).
        if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) b = primary_;
        x = b.x;
        y = b.y;
        view_ = SDL_Rect{0, 0, fb_.width, fb_.height};
        at_ = SDL_Point{std::max(primary_.x - b.x, 0), std::max(primary_.y - b.y, 0)};
    } else {
        // The dialogs' own window, shown and fitted round them once they are
        // made (arrange); the dialog draws its own caption, so no frame.
        flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS;
        if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) x11DeclareDecorationHints();
        pickScale();
        x = primary_.x;
        y = primary_.y;
    }
    dropPresenter();
    window_ = SDL_CreateWindow("qmsmov", x, y, fb_.width, fb_.height, flags);
    if (!window_) {
        log(std::string("no window: ") + SDL_GetError());
        fprintf(stderr, "qmsmov: cannot open a window: %s\n", SDL_GetError());
        SDL_SetHint("SDL_X11_FORCE_OVERRIDE_REDIRECT", "0");
        return false;
    }
    guardDisplay();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_WAYLAND) wayland_ = info.info.wl.display;
    if (mode == Mode::Configure) {
        if (wayland_) SDL_SetWindowHitTest(window_, hitTest, this);
        SDL_SetHint("SDL_X11_FORCE_OVERRIDE_REDIRECT", "0");
        if (plain_) log("the dialogs' window is override-redirect");
    } else {
        log("full-screen window " + std::to_string(fb_.width) + "x" + std::to_string(fb_.height) +
            (plain_ ? ", override-redirect" : ""));
        SDL_ShowCursor(SDL_DISABLE);
        placeView();
        coverMonitors();
        // The X events of its own windows come too: a window destroyed by
        // another program is made again.
        if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        SDL_RaiseWindow(window_);
        // Only X11 has a grab to take, and to take back once lost; a Wayland
        // compositor gives the keyboard and pointer to the window in front.
        holdsInput_ = std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0;
        if (holdsInput_) SDL_SetWindowInputFocus(window_);
        if (grabInput(true)) {
            log("keyboard and mouse taken");
        } else if (!holdsInput_) {
            log("the compositor keeps the keyboard and mouse with the window in front");
        } else {
            log("the keyboard and mouse cannot be taken");
            const bool x11 = std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0;
            fprintf(stderr, "qmsmov: cannot take the keyboard and mouse (%s); running on\n",
                    x11 ? "the X server gave them to another program" : SDL_GetError());
        }
        if (wayland_) waitUntilShown();
    }
    SDL_PumpEvents();
    present();
    return true;
}

void SdlHost::guardDisplay() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window_ && SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11)
        x11GuardConnection(info.info.x11.display);
}

// Another program destroyed the saver's window: a new one covers the screen
// at once, the keyboard and mouse taken again, the program's screen shown.
void SdlHost::replaceSaverWindow() {
    log("the saver's window was destroyed: a new one is made");
    if (fb_.lent()) takeBackScreen();
    dropPresenter();
    x11ForgetDestroyed(window_);
    SDL_DestroyWindow(window_);  // its X window is gone; the errors are ignored
    window_ = nullptr;
    inputTaken_ = false;
    if (!start(Mode::Saver)) log("no new window; trying again");
}

uint32_t SdlHost::ticks() { return bootTicks(); }

std::tm SdlHost::localTime() { return localNow(); }

std::optional<InputEvent> SdlHost::pollEvent() {
    if (auto e = displayLost()) return e;
    keepInput();
    if (auto e = pendingShutdownEvent()) return e;
    if (daemon_ && !daemon_->follow()) {
        // The daemon's window went away without a signal: the run is over.
        log("the daemon's window is gone");
        InputEvent e;
        e.kind = InputEvent::Kind::Shutdown;
        e.signal = SIGHUP;
        return e;
    }
    if (!pending_.empty()) {
        InputEvent e = pending_.front();
        pending_.pop_front();
        return e;
    }
    SDL_Event ev;
    while (SDL_PollEvent(&ev))
        if (auto e = translate(ev)) return e;
    return std::nullopt;
}

// The display's connection is gone (the X server or the Wayland compositor
// ended, or another program had it closed): the run ends as on a hang-up, with every clean-up, the
// calls on the lost display doing nothing. Protocol errors are told in the
// trace; the run goes on.
std::optional<InputEvent> SdlHost::displayLost() {
    if (wayland_ && wl_display_get_error(wayland_) != 0) {
        // The compositor went away (SDL goes on as if nothing happened): the
        // session is over, as a hang-up says.
        if (!compositorGone_) log("the compositor is gone");
        compositorGone_ = true;
        InputEvent e;
        e.kind = InputEvent::Kind::Shutdown;
        e.signal = SIGHUP;
        return e;
    }
    if (std::string last; int n = x11TakeErrors(last))
        log(std::to_string(n) + " X error" + (n > 1 ? "s, the last: " : ": ") + last + "; running on");
    if (!x11ConnectionLost() || lostSeen_) return std::nullopt;
    lostSeen_ = true;
    log("the display's connection is lost");
    fprintf(stderr, "qmsmov: the connection to the display is lost; the run ends\n");
    InputEvent e;
    e.kind = InputEvent::Kind::Shutdown;
    e.signal = SIGHUP;
    return e;
}

std::optional<InputEvent> SdlHost::waitEvent(std::optional<uint32_t> deadline) {
    for (;;) {
        if (auto e = pollEvent()) return e;
        uint32_t now = ticks();
        if (deadline && tickReached(now, *deadline)) return std::nullopt;
        // Until an event, a wake-up (another thread's work, or a signal), or
        // the deadline. What is looked after between events has its own
        // pace: the keyboard and mouse being taken back, a daemon's window
        // (watched on a connection of its own), the Wayland compositor's
        // connection.
        int timeout = deadline ? int(std::min<uint32_t>(*deadline - now, INT_MAX)) : -1;
        auto atMost = [&timeout](int ms) { timeout = timeout < 0 ? ms : std::min(timeout, ms); };
        if (reclaiming_ || (holdsInput_ && !window_)) atMost(100);
        if (daemon_) atMost(20);
        if (!signalWatch_.joinable()) atMost(100);
        if (wayland_) atMost(100);  // a compositor gone shows on our own look at its connection
        SDL_Event ev;
        if (SDL_WaitEventTimeout(&ev, timeout))
            if (auto e = translate(ev)) return e;
    }
}

}  // namespace qms::host
