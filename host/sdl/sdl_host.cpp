// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/sdl/sdl_host.h"

#include <SDL_syswm.h>
#include <fcntl.h>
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

#include "host/sdl/desktop_scale.h"
#include "host/sdl/wayland_frames.h"
#include "host/sdl/x11_desktop.h"
#include "host/sdl/x11_present.h"
#include "host/clock.h"
#include "host/keys.h"
#include "host/signals.h"
#include "host/ticks.h"

namespace qms::host {

// Runs `probe` with standard error on /dev/null: the libraries under SDL
// report there every device or display they cannot open while SDL tries
// them in turn, which is no fault of anyone's (SDL's own answer says enough).
template <class Probe>
static auto quietly(Probe probe) {
    fflush(stderr);
    int saved = fcntl(2, F_DUPFD_CLOEXEC, 3);
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && null >= 0) dup2(null, 2);
    auto result = probe();
    fflush(stderr);
    if (saved >= 0 && null >= 0) dup2(saved, 2);
    if (saved >= 0) close(saved);
    if (null >= 0) close(null);
    return result;
}

// ---- Sound ----------------------------------------------------------------

bool SdlAudio::open(int rate, int channels) {
    close();
    if (device_ && rate == rate_ && channels == channels_) {
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }
    release(true);
    if (failed_) return false;
    SDL_AudioSpec want{}, have{};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = Uint8(channels);
    // A device buffer of about 12 ms at any rate: closing the device waits
    // out the buffers under way, and a daemon's SIGTERM leaves the saver 100 ms.
    want.samples = 128;
    while (want.samples < 4096 && want.samples * 2 <= rate / 80) want.samples = Uint16(want.samples * 2);
    device_ = quietly([&]() -> SDL_AudioDeviceID {
        auto tryDriver = [&](const char* name) -> SDL_AudioDeviceID {
            if (SDL_AudioInit(name) != 0) return 0;
            SDL_AudioDeviceID d = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
            if (!d) SDL_AudioQuit();
            return d;
        };
        // A driver the user named is the only one tried; otherwise each real
        // one in SDL's order (a driver may start but have no device behind it).
        if (const char* named = SDL_getenv("SDL_AUDIODRIVER"); named && *named) return tryDriver(named);
        for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
            std::string name = SDL_GetAudioDriver(i);
            if (name == "disk" || name == "dummy") continue;
            if (SDL_AudioDeviceID d = tryDriver(name.c_str())) return d;
        }
        return 0;
    });
    if (!device_) {
        // No sound card: the saver runs silently, and every driver tried has
        // been shut down again (SDL_AudioQuit above), so that no hot-plug
        // thread of theirs is left running.
        failed_ = true;
        return false;
    }
    rate_ = rate;
    channels_ = channels;
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlAudio::queue(const int16_t* samples, size_t count) {
    if (device_) SDL_QueueAudio(device_, samples, Uint32(count * sizeof(int16_t)));
}

size_t SdlAudio::queuedSamples() const { return device_ ? SDL_GetQueuedAudioSize(device_) / sizeof(int16_t) : 0; }

void SdlAudio::clear() {
    if (device_) SDL_ClearQueuedAudio(device_);
}

// The sound stops at once, but the device stays open, paused, for the next
// open of the same format: closing it waits for SDL's sound thread to play
// out its period and two more, about 35 ms, which would hold every movie
// that ends. The host closes it once, as it goes.
void SdlAudio::close() {
    if (device_) {
        SDL_PauseAudioDevice(device_, 1);
        SDL_ClearQueuedAudio(device_);
    }
}

void SdlAudio::release(bool quitDriver) {
    if (device_) {
        SDL_CloseAudioDevice(device_);
        if (quitDriver) SDL_AudioQuit();
    }
    device_ = 0;
}

// ---- The display -------------------------------------------------------------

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
    // One wake-up waiting is enough.
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, wakeEvent_, wakeEvent_) > 0) return;
    SDL_Event ev{};
    ev.type = wakeEvent_;
    SDL_PushEvent(&ev);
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

// ---- In a screen-saver daemon's window ----------------------------------------
//
// A daemon (XScreenSaver, xsecurelock) starts the saver as its hack with the
// window to draw into in XSCREENSAVER_WINDOW. The saver's screen is then that
// window; the daemon holds the keyboard and mouse, decides when the saver
// ends (with SIGTERM) and asks for any password itself. So no window of our
// own is shown, nothing is grabbed, and no input reaches the program: none
// can start its password prompt.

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

// Rounds towards minus infinity: a point left of the window stays left of it.
static int floorDiv(int a, int b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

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

static void fillBlack(SDL_Window* w) {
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
        SDL_Window* win = SDL_CreateWindow("qmsmov", x, y, w, h,
                                           SDL_WINDOW_SHOWN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP | extra);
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
        (others ? ", " + std::to_string(others) + (heads.empty() ? " displays over the first" : " inside the primary") +
                      " left alone"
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
        if (SDL_GetWindowWMInfo(w, &info) && info.subsystem == SDL_SYSWM_WAYLAND) surfaces.push_back(info.info.wl.surface);
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_WAYLAND) surfaces.push_back(info.info.wl.surface);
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
           s->w == fb_.width && s->h == fb_.height && s->pitch == fb_.width * int(sizeof(uint32_t)) &&
           view_.x == 0 && view_.y == 0 && view_.w == fb_.width && view_.h == fb_.height && at_.x == 0 &&
           at_.y == 0;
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
        SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(fb_.data(), fb_.width, fb_.height, 32,
                                                              fb_.width * int(sizeof(uint32_t)), SDL_PIXELFORMAT_RGB888);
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

uint32_t SdlHost::ticks() { return bootTicks(); }

std::tm SdlHost::localTime() { return localNow(); }

static int virtualKey(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return 'A' + (k - SDLK_a);
    if (k >= SDLK_0 && k <= SDLK_9) return '0' + (k - SDLK_0);
    if (k >= SDLK_F1 && k <= SDLK_F12) return keys::F1 + (k - SDLK_F1);
    switch (k) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return keys::Return;
        case SDLK_ESCAPE: return keys::Escape;
        case SDLK_TAB: return keys::Tab;
        case SDLK_SPACE: return keys::Space;
        case SDLK_BACKSPACE: return keys::Back;
        case SDLK_DELETE: return keys::Delete;
        case SDLK_LEFT: return keys::Left;
        case SDLK_UP: return keys::Up;
        case SDLK_RIGHT: return keys::Right;
        case SDLK_DOWN: return keys::Down;
        case SDLK_HOME: return keys::Home;
        case SDLK_END: return keys::End;
        case SDLK_PAGEUP: return keys::Prior;
        case SDLK_PAGEDOWN: return keys::Next;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return keys::Shift;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return keys::Control;
        case SDLK_LALT:
        case SDLK_RALT: return keys::Menu;
        default: return keys::Other;
    }
}

// Windows 3.1 knows no wheel and no touch. In saver mode either ends the
// saver as a click does: a left button press and release at the cursor (for
// a touch, where the finger is; the touch's own emulated mouse press is left
// out so as not to count twice). Elsewhere a wheel does nothing and a touch
// works through its emulated mouse events.
std::optional<InputEvent> SdlHost::wheelOrTouch(const SDL_Event& ev) {
    if (mode_ != Mode::Saver) return std::nullopt;
    if (ev.type == SDL_FINGERDOWN) {
        cx_ = std::clamp(int(ev.tfinger.x * float(fb_.width)), 0, fb_.width - 1);
        cy_ = std::clamp(int(ev.tfinger.y * float(fb_.height)), 0, fb_.height - 1);
    } else if (ev.type != SDL_MOUSEWHEEL) {
        return std::nullopt;
    }
    InputEvent e;
    e.kind = InputEvent::Kind::ButtonUp;
    e.x = cx_;
    e.y = cy_;
    pending_.push_back(e);
    e.kind = InputEvent::Kind::ButtonDown;
    return e;
}

std::optional<InputEvent> SdlHost::translate(const SDL_Event& ev) {
    if (ev.type == wakeEvent_) {
        InputEvent e;
        e.kind = InputEvent::Kind::Wake;
        return e;
    }
    if (daemonOwns(ev)) return std::nullopt;
    if (ev.type == SDL_MOUSEWHEEL || ev.type == SDL_FINGERDOWN) return wheelOrTouch(ev);
    bool touchButton =
        (ev.type == SDL_MOUSEBUTTONDOWN || ev.type == SDL_MOUSEBUTTONUP) && ev.button.which == SDL_TOUCH_MOUSEID;
    if (touchButton && mode_ == Mode::Saver) return std::nullopt;
    InputEvent e;
    auto button = [](Uint8 b) { return b == SDL_BUTTON_RIGHT ? Button::Right : b == SDL_BUTTON_MIDDLE ? Button::Middle : Button::Left; };
    if (dragCaption(ev)) return std::nullopt;
    switch (ev.type) {
        case SDL_MOUSEMOTION:
            cx_ = ev.motion.x;
            cy_ = ev.motion.y;
            toScreen(ev.motion.windowID, cx_, cy_);
            e.kind = InputEvent::Kind::MouseMove;
            e.x = cx_;
            e.y = cy_;
            return e;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            SDL_Point at = buttonAt(ev);
            cx_ = at.x;
            cy_ = at.y;
            toScreen(ev.button.windowID, cx_, cy_);
            e.kind = ev.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::ButtonDown : InputEvent::Kind::ButtonUp;
            e.x = cx_;
            e.y = cy_;
            e.button = button(ev.button.button);
            e.dblclick = ev.type == SDL_MOUSEBUTTONDOWN && ev.button.clicks == 2;
            return e;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            e.kind = ev.type == SDL_KEYDOWN ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
            e.vk = virtualKey(ev.key.keysym.sym);
            Uint16 mod = ev.key.keysym.mod;
            if (ev.type == SDL_KEYDOWN) {
                lastKey_ = ev.key.keysym.sym;
                lastKeyMod_ = mod;
            }
            e.alt = mod & KMOD_ALT;
            e.shift = mod & KMOD_SHIFT;
            e.ctrl = mod & KMOD_CTRL;
            return e;
        }
        case SDL_TEXTINPUT: {
            // The layout's characters, whatever the input method's state.
            e.kind = InputEvent::Kind::Text;
            e.text = ev.text.text;
            // With Alt the key's own character is a menu character; a
            // different one is what AltGr (a right Alt) typed.
            auto lower = [](int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
            e.alt = (lastKeyMod_ & KMOD_ALT) && !(lastKeyMod_ & KMOD_CTRL) && e.text.size() == 1 &&
                    lastKey_ < 0x80 && lower(static_cast<unsigned char>(e.text[0])) == lower(int(lastKey_));
            return e;
        }
        case SDL_WINDOWEVENT:
            if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST && mode_ == Mode::Saver) {
                inputTaken_ = false;  // a grab held goes with the focus
                log("another window took the focus");
                e.kind = InputEvent::Kind::Deactivate;
                return e;
            }
            if (ev.window.event == SDL_WINDOWEVENT_MOVED && mode_ == Mode::Saver && window_ &&
                ev.window.windowID == SDL_GetWindowID(window_)) {
                placeView();
                present();
            }
            if (ev.window.event == SDL_WINDOWEVENT_EXPOSED || ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                if (window_ && ev.window.windowID == SDL_GetWindowID(window_)) {
                    placeView();
                    present();
                } else if (SDL_Window* w = SDL_GetWindowFromID(ev.window.windowID)) {
                    fillBlack(w);
                }
            }
            if (ev.window.event == SDL_WINDOWEVENT_CLOSE) {
                e.kind = InputEvent::Kind::SysCommand;
                e.syscmd = keys::Close;  // to the active window
                return e;
            }
            return std::nullopt;
        case SDL_SYSWMEVENT:
            if (unsigned long gone = x11DestroyedWindow(ev.syswm.msg); gone && mode_ == Mode::Saver) {
                if (window_ && gone == x11WindowId(window_)) {
                    replaceSaverWindow();
                    // What closed it meant the window to close: the saver decides.
                    e.kind = InputEvent::Kind::SysCommand;
                    e.syscmd = keys::Close;
                    return e;
                }
                for (SDL_Window* w : blackouts_)
                    if (gone == x11WindowId(w)) {
                        log("a black window was destroyed: the monitors are covered again");
                        coverMonitors();
                        break;
                    }
            }
            return std::nullopt;
        case SDL_DISPLAYEVENT:
            // A monitor plugged in or out, or one that changed: cover them afresh.
            if (mode_ == Mode::Saver && ev.display.event != SDL_DISPLAYEVENT_ORIENTATION) {
                log("the monitors changed");
                coverMonitors();
                present();
            }
            return std::nullopt;
        case SDL_QUIT:
            e.kind = InputEvent::Kind::SysCommand;
            e.syscmd = keys::Close;
            return e;
        default: return std::nullopt;
    }
}

void SdlHost::toScreen(Uint32 windowId, int& x, int& y) const {
    // A black window on another monitor counts its input too, at its place
    // beside the saver's window.
    if (window_ && windowId != SDL_GetWindowID(window_))
        if (SDL_Window* w = SDL_GetWindowFromID(windowId)) {
            int wx = 0, wy = 0, mx = 0, my = 0;
            SDL_GetWindowPosition(w, &wx, &wy);
            SDL_GetWindowPosition(window_, &mx, &my);
            x += wx - mx;
            y += wy - my;
        }
    x = floorDiv(x - at_.x, scale_) + view_.x;
    y = floorDiv(y - at_.y, scale_) + view_.y;
}

// Where in the window a button went down or up. SDL tells where the last
// movement it saw left the pointer in the window, which a window moved under
// a pointer standing still makes wrong: after a drag the pointer stands on
// the point the drag held, until it moves again.
SDL_Point SdlHost::buttonAt(const SDL_Event& ev) const {
    if (atGrip_ && window_ && ev.button.windowID == SDL_GetWindowID(window_)) return grip_;
    return SDL_Point{ev.button.x, ev.button.y};
}

bool SdlHost::onCaption(int x, int y) const {
    // The top-most window under the point decides.
    for (const TopLevel& t : tops_) {
        if (x < t.left || x >= t.right || y < t.top || y >= t.bottom) continue;
        return x >= t.dragLeft && x < t.dragRight && y >= t.dragTop && y < t.dragBottom;
    }
    return false;
}

// A Wayland compositor moves windows itself, from the press on: it is told
// where the captions are.
SDL_HitTestResult SdlHost::hitTest(SDL_Window* window, const SDL_Point* at, void* data) {
    const auto* host = static_cast<const SdlHost*>(data);
    int x = at->x, y = at->y;
    host->toScreen(SDL_GetWindowID(window), x, y);
    return host->onCaption(x, y) ? SDL_HITTEST_DRAGGABLE : SDL_HITTEST_NORMAL;
}

bool SdlHost::dragCaption(const SDL_Event& ev) {
    if (mode_ != Mode::Configure || !window_) return false;
    if (ev.type == SDL_MOUSEMOTION) atGrip_ = false;
    if (ev.type == SDL_MOUSEBUTTONDOWN && ev.button.button == SDL_BUTTON_LEFT && ev.button.clicks == 1) {
        SDL_Point at = buttonAt(ev);
        int x = at.x, y = at.y;
        toScreen(ev.button.windowID, x, y);
        // The top-most window under the press decides.
        if (onCaption(x, y)) {
            // The point of the window taken is where the press was, not
            // where the pointer is by the time the press is seen: on a
            // busy machine the drag may be well under way by then.
            grip_ = at;
            dragging_ = ev.button.windowID == SDL_GetWindowID(window_);
        }
        return false;  // the press itself reaches the window (activation)
    }
    if (!dragging_) return false;
    bool released = (ev.type == SDL_MOUSEBUTTONUP && ev.button.button == SDL_BUTTON_LEFT) ||
                    (ev.type == SDL_MOUSEMOTION && !(ev.motion.state & SDL_BUTTON_LMASK));
    if (ev.type != SDL_MOUSEMOTION && !released) return false;
    // The window follows the pointer, the point taken under it, to where it
    // is released too (a last movement may come with the release alone).
    int gx = 0, gy = 0;
    if (x11PointerPosition(window_, gx, gy)) {
        SDL_SetWindowPosition(window_, gx - grip_.x, gy - grip_.y);
        atGrip_ = true;
    }
    if (released) dragging_ = false;
    return !released;  // the release reaches the window
}

void SdlHost::keepInput() {
    if (holdsInput_ && !window_ && tickReached(SDL_GetTicks(), lastReclaim_ + 100)) {
        lastReclaim_ = SDL_GetTicks();
        if (!start(Mode::Saver)) log("no new window; trying again");
    }
    if (!holdsInput_ || !window_) return;
    const Uint32 off = SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED;
    bool shown = !(SDL_GetWindowFlags(window_) & off);
    bool focused = SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS;
    if (shown && focused && inputTaken_) {
        if (reclaiming_) log("keyboard and mouse taken back");
        reclaiming_ = false;
        return;
    }
    // Not too often: the window manager (or the other program) gets its turn.
    uint32_t now = SDL_GetTicks();
    if (reclaiming_ && now - lastReclaim_ < 100) return;
    reclaiming_ = true;
    lastReclaim_ = now;
    // Taken off the screen (another program unmapped it, or the window
    // manager made it an icon): shown again first; the focus follows once
    // it is on the screen.
    bool blackShown = true;
    for (SDL_Window* w : blackouts_)
        if (SDL_GetWindowFlags(w) & off) {
            blackShown = false;
            x11Show(w);
        }
    if (!shown) {
        log("the saver's window was taken off the screen: shown again");
        if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0)
            x11Show(window_);  // SDL's own show would wait for the window manager
        else
            SDL_RestoreWindow(window_);
        return;
    }
    if (!blackShown) log("a black window was taken off the screen: shown again");
    SDL_RaiseWindow(window_);
    if (!focused) {
        // SDL takes the grab itself once the focus is back.
        SDL_SetWindowInputFocus(window_);
    } else {
        SDL_SetWindowGrab(window_, SDL_FALSE);
        grabInput(true);
    }
}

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

void SdlHost::cursorPos(int& x, int& y) const {
    x = cx_;
    y = cy_;
}

void SdlHost::setCursorPos(int x, int y) {
    cx_ = x;
    cy_ = y;
    // Moved only in our own window: the daemon's pointer is not ours to move.
    if (window_ && !daemon_)
        SDL_WarpMouseInWindow(window_, (x - view_.x) * scale_ + at_.x, (y - view_.y) * scale_ + at_.y);
    // The warp reports itself as a motion; it is no movement of the user's.
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_MOUSEMOTION);
}

void SdlHost::showCursor(bool visible) {
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    log(SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE ? "cursor shown" : "cursor hidden");
}

bool SdlHost::grabInput(bool on) {
    if (!window_) return false;
    if (!on) holdsInput_ = false;
    // The grab takes effect once the window has the input focus: looked
    // for as soon as the server may have told it, for up to 200 ms.
    for (int i = 0; i < 200 && on && !(SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS); ++i) {
        SDL_PumpEvents();
        if (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) break;
        SDL_Delay(1);
    }
    SDL_SetWindowGrab(window_, on ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowKeyboardGrab(window_, on ? SDL_TRUE : SDL_FALSE);
    SDL_PumpEvents();
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0)
        inputTaken_ = x11GrabInput(window_, on) && on;
    else
        inputTaken_ = on && SDL_GetWindowGrab(window_);
    return !on || inputTaken_;
}

bool SdlHost::textInputOn() const { return ime_; }

// The program's switch for the composition of Japanese text: switching it off
// drops a composition under way. The layout's characters arrive either way.
void SdlHost::setTextInput(bool on) {
    ime_ = on;
    if (!on) SDL_ClearComposition();
}

}  // namespace qms::host
