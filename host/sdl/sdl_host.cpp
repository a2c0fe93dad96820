#include "host/sdl/sdl_host.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "host/sdl/x11_desktop.h"
#include "host/signals.h"
#include "host/ticks.h"

extern char** environ;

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
    release();
    if (failed_) return false;
    SDL_AudioSpec want{}, have{};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = Uint8(channels);
    want.samples = 1024;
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
// open of the same format: closing it waits for SDL's sound thread to finish
// its period, which would hold every key press that ends the saver. What is
// still open when the process ends goes with it.
void SdlAudio::close() {
    if (device_) {
        SDL_PauseAudioDevice(device_, 1);
        SDL_ClearQueuedAudio(device_);
    }
}

void SdlAudio::release() {
    if (device_) {
        SDL_CloseAudioDevice(device_);
        SDL_AudioQuit();
    }
    device_ = 0;
}

// ---- The display -------------------------------------------------------------

std::unique_ptr<SdlHost> SdlHost::create(std::string& error) {
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The screen is our own framebuffer copied to the window: no 3D driver needed.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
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
        error = std::string("the video driver ") + SDL_GetCurrentVideoDriver() + " shows no window";
        SDL_Quit();
        return nullptr;
    }
    std::unique_ptr<SdlHost> h(new SdlHost());
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0 || mode.w <= 0 || mode.h <= 0) {
        error = SDL_GetError();
        SDL_Quit();
        return nullptr;
    }
    h->fb_ = Framebuffer(mode.w, mode.h);
    h->startTicks_ = SDL_GetTicks();
    SDL_GetGlobalMouseState(&h->cx_, &h->cy_);
    // Characters come from the display's text input for the whole run.
    SDL_StartTextInput();
    return h;
}

// The host goes only as the process ends, once the program has put back all
// it changed. Its windows, grabs and X connection are then the X server's to
// free and its sound device the kernel's: SDL's own teardown would wait up to
// 100 ms for a window manager's answer to leaving full screen (none comes
// where none runs) and for its sound thread, and hold the exit as long.
SdlHost::~SdlHost() = default;

bool SdlHost::start(Mode mode) {
    mode_ = mode;
    Uint32 flags = SDL_WINDOW_SHOWN;
    int x = 0, y = 0;
    // The saver's windows ask for the desktop's full-screen state; where no
    // window manager keeps that state (none runs, or one without EWMH) they
    // are override-redirect, so that no frame or title bar is put round them.
    bool plain = mode == Mode::Saver && std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0 &&
                 !x11WindowManagerDoesFullScreen();
    SDL_SetHint("SDL_X11_FORCE_OVERRIDE_REDIRECT", plain ? "1" : "0");
    if (mode == Mode::Saver) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP |
                 SDL_WINDOW_INPUT_GRABBED;
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        SDL_Rect b{};
        SDL_GetDisplayBounds(0, &b);
        x = b.x;
        y = b.y;
    } else {
        // The configure dialog gets a desktop of its own in a normal window.
        fb_ = Framebuffer(640, 480);
        x = y = SDL_WINDOWPOS_CENTERED;
    }
    window_ = SDL_CreateWindow("qmsmov", x, y, fb_.width, fb_.height, flags);
    if (!window_) {
        log(std::string("no window: ") + SDL_GetError());
        fprintf(stderr, "qmsmov: cannot open a window: %s\n", SDL_GetError());
        SDL_SetHint("SDL_X11_FORCE_OVERRIDE_REDIRECT", "0");
        return false;
    }
    log(std::string(mode == Mode::Saver ? "full-screen window " : "window ") + std::to_string(fb_.width) + "x" +
        std::to_string(fb_.height) + (plain ? ", override-redirect" : ""));
    if (mode == Mode::Saver) {
        SDL_ShowCursor(SDL_DISABLE);
        // Every other display is covered black as well.
        for (int d = 1; d < SDL_GetNumVideoDisplays(); ++d) {
            SDL_Rect b{};
            if (SDL_GetDisplayBounds(d, &b) != 0) continue;
            SDL_Window* w = SDL_CreateWindow("qmsmov", b.x, b.y, b.w, b.h,
                                             SDL_WINDOW_SHOWN | SDL_WINDOW_FULLSCREEN_DESKTOP |
                                                 SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP);
            if (!w) continue;
            SDL_Surface* s = SDL_GetWindowSurface(w);
            if (s) {
                SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
                SDL_UpdateWindowSurface(w);
            }
            blackouts_.push_back(w);
        }
        SDL_SetHint("SDL_X11_FORCE_OVERRIDE_REDIRECT", "0");
        holdsInput_ = true;
        SDL_RaiseWindow(window_);
        SDL_SetWindowInputFocus(window_);
        if (grabInput(true)) {
            log("keyboard and mouse taken");
        } else {
            log("the keyboard and mouse cannot be taken");
            fprintf(stderr, "qmsmov: cannot take the keyboard and mouse (%s); running on\n", SDL_GetError());
        }
    }
    SDL_PumpEvents();
    present();
    return true;
}

void SdlHost::present() { presentArea(0, 0, fb_.width, fb_.height); }

void SdlHost::presentArea(int left, int top, int right, int bottom) {
    // The window's own surface: a plain copy, no graphics driver needed.
    SDL_Surface* surface = window_ ? SDL_GetWindowSurface(window_) : nullptr;
    if (!surface) return;
    SDL_Rect area{std::max(left, 0), std::max(top, 0), 0, 0};
    area.w = std::min(right, fb_.width) - area.x;
    area.h = std::min(bottom, fb_.height) - area.y;
    if (area.w <= 0 || area.h <= 0) return;
    if (surface->format->format == SDL_PIXELFORMAT_RGB888 && surface->w == fb_.width && surface->h == fb_.height) {
        SDL_LockSurface(surface);
        for (int y = area.y; y < area.y + area.h; ++y)
            std::memcpy(static_cast<uint8_t*>(surface->pixels) + size_t(y) * size_t(surface->pitch) +
                            size_t(area.x) * sizeof(uint32_t),
                        fb_.row(y) + area.x, size_t(area.w) * sizeof(uint32_t));
        SDL_UnlockSurface(surface);
    } else {
        SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(fb_.pixels.data(), fb_.width, fb_.height, 32,
                                                              fb_.width * int(sizeof(uint32_t)), SDL_PIXELFORMAT_RGB888);
        if (src) {
            SDL_Rect dst = area;
            SDL_BlitSurface(src, &area, surface, &dst);
            SDL_FreeSurface(src);
        }
    }
    SDL_UpdateWindowSurfaceRects(window_, &area, 1);
    if (!presented_) {
        presented_ = true;
        log("first frame presented");
    }
}

uint32_t SdlHost::ticks() {
    // Milliseconds since the system started, time asleep included, as
    // Windows counts them: the count wraps after 49.7 days.
    timespec ts{};
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0) clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint32_t(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
}

std::tm SdlHost::localTime() {
    time_t now = time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return t;
}

static int virtualKey(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return 'A' + (k - SDLK_a);
    if (k >= SDLK_0 && k <= SDLK_9) return '0' + (k - SDLK_0);
    if (k >= SDLK_F1 && k <= SDLK_F12) return 0x70 + (k - SDLK_F1);
    switch (k) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return 0x0D;
        case SDLK_ESCAPE: return 0x1B;
        case SDLK_TAB: return 0x09;
        case SDLK_SPACE: return 0x20;
        case SDLK_BACKSPACE: return 0x08;
        case SDLK_DELETE: return 0x2E;
        case SDLK_LEFT: return 0x25;
        case SDLK_UP: return 0x26;
        case SDLK_RIGHT: return 0x27;
        case SDLK_DOWN: return 0x28;
        case SDLK_HOME: return 0x24;
        case SDLK_END: return 0x23;
        case SDLK_PAGEUP: return 0x21;
        case SDLK_PAGEDOWN: return 0x22;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return 0x10;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return 0x11;
        case SDLK_LALT:
        case SDLK_RALT: return 0x12;
        default: return 0xFF;  // some other key: still a key press
    }
}

std::optional<InputEvent> SdlHost::translate(const SDL_Event& ev) {
    InputEvent e;
    auto button = [](Uint8 b) { return b == SDL_BUTTON_RIGHT ? Button::Right : b == SDL_BUTTON_MIDDLE ? Button::Middle : Button::Left; };
    switch (ev.type) {
        case SDL_MOUSEMOTION:
            cx_ = ev.motion.x;
            cy_ = ev.motion.y;
            e.kind = InputEvent::Kind::MouseMove;
            e.x = cx_;
            e.y = cy_;
            return e;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            cx_ = ev.button.x;
            cy_ = ev.button.y;
            e.kind = ev.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::ButtonDown : InputEvent::Kind::ButtonUp;
            e.x = cx_;
            e.y = cy_;
            e.button = button(ev.button.button);
            e.dblclick = ev.type == SDL_MOUSEBUTTONDOWN && ev.button.clicks == 2;
            return e;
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
                log("another window took the focus");
                e.kind = InputEvent::Kind::Deactivate;
                return e;
            }
            if (ev.window.event == SDL_WINDOWEVENT_EXPOSED) present();
            if (ev.window.event == SDL_WINDOWEVENT_CLOSE) {
                e.kind = InputEvent::Kind::SysCommand;
                e.syscmd = 0xF060;  // SC_CLOSE to the active window
                return e;
            }
            return std::nullopt;
        case SDL_QUIT:
            e.kind = InputEvent::Kind::SysCommand;
            e.syscmd = 0xF060;
            return e;
        default: return std::nullopt;
    }
}

void SdlHost::keepInput() {
    if (!holdsInput_ || !window_) return;
    bool focused = SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS;
    if (focused && SDL_GetWindowGrab(window_)) {
        if (reclaiming_) log("keyboard and mouse taken back");
        reclaiming_ = false;
        return;
    }
    // Not too often: the window manager (or the other program) gets its turn.
    uint32_t now = SDL_GetTicks();
    if (reclaiming_ && now - lastReclaim_ < 100) return;
    reclaiming_ = true;
    lastReclaim_ = now;
    SDL_RaiseWindow(window_);
    if (!focused) {
        // SDL takes the grab itself once the focus is back.
        SDL_SetWindowInputFocus(window_);
    } else {
        SDL_SetWindowGrab(window_, SDL_FALSE);
        SDL_SetWindowGrab(window_, SDL_TRUE);
        SDL_SetWindowKeyboardGrab(window_, SDL_TRUE);
    }
}

std::optional<InputEvent> SdlHost::pollEvent() {
    keepInput();
    if (int sig = pendingShutdownSignal()) {
        InputEvent e;
        e.kind = InputEvent::Kind::Shutdown;
        e.signal = sig;
        return e;
    }
    SDL_Event ev;
    while (SDL_PollEvent(&ev))
        if (auto e = translate(ev)) return e;
    return std::nullopt;
}

std::optional<InputEvent> SdlHost::waitEvent(std::optional<uint32_t> deadline) {
    for (;;) {
        if (auto e = pollEvent()) return e;
        uint32_t now = ticks();
        if (deadline && tickReached(now, *deadline)) return std::nullopt;
        // Short slices so that a signal is seen promptly.
        int slice = 100;
        if (deadline) slice = int(std::min<uint32_t>(*deadline - now, 100));
        SDL_Event ev;
        if (SDL_WaitEventTimeout(&ev, slice))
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
    if (window_) SDL_WarpMouseInWindow(window_, x, y);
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
    // The grab takes effect once the window has the input focus.
    for (int i = 0; i < 20 && on && !(SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS); ++i) {
        SDL_PumpEvents();
        SDL_Delay(10);
    }
    SDL_SetWindowGrab(window_, on ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowKeyboardGrab(window_, on ? SDL_TRUE : SDL_FALSE);
    SDL_PumpEvents();
    return !on || SDL_GetWindowGrab(window_);
}

bool SdlHost::textInputOn() const { return ime_; }

// The program's switch for the composition of Japanese text: switching it off
// drops a composition under way. The layout's characters arrive either way.
void SdlHost::setTextInput(bool on) {
    ime_ = on;
    if (!on) SDL_ClearComposition();
}

bool SdlHost::openDocument(const std::string& path) {
    // The desktop's opener, started without a shell, on an absolute path (so
    // that no path reads as an option).
    std::error_code ec;
    std::string absolute = std::filesystem::absolute(path, ec).string();
    if (ec || absolute.empty()) return false;
    const char* argv[] = {"xdg-open", absolute.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return false;
    // Most openers hand the page on and end at once; one that stays with its
    // viewer must not hold the program up, so it is given two seconds.
    for (int i = 0; i < 200; ++i) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0) return false;
        SDL_Delay(10);
    }
    return true;
}

}  // namespace qms::host
