// SPDX-License-Identifier: GPL-3.0-or-later
// The real machine through SDL2: the display, keyboard, mouse and sound.
#pragma once
#include <SDL.h>

#include <atomic>
#include <deque>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/sdl/sdl_audio.h"

struct wl_display;

namespace qms::host {

class X11DaemonWindow;
class X11Presenter;

class SdlHost : public Host {
public:
    // Starts SDL's video; null with the reason when it cannot. `noDisplay`
    // says the reason is the display (none named, none that answers, or
    // none SDL can use); otherwise a setting names what is not there. Only
    // a driver that shows a window will do (x11, wayland).
    static std::unique_ptr<SdlHost> create(std::string& error, bool& noDisplay);
    // The same host on the video driver named, whatever it shows: on an
    // off-screen one (dummy) it runs without a display.
    static std::unique_ptr<SdlHost> createOn(const char* driver, std::string& error);
    ~SdlHost() override;

    bool start(Mode mode) override;
    int screenWidth() const override { return fb_.width; }
    int screenHeight() const override { return fb_.height; }
    Framebuffer& framebuffer() override { return fb_; }
    void present() override;
    void presentArea(int left, int top, int right, int bottom) override;
    uint32_t ticks() override;
    std::tm localTime() override;
    std::optional<InputEvent> waitEvent(std::optional<uint32_t> deadline) override;
    std::optional<InputEvent> pollEvent() override;
    void wake() override;
    void cursorPos(int& x, int& y) const override;
    void setCursorPos(int x, int y) override;
    void showCursor(bool visible) override;
    bool grabInput(bool on) override;
    bool textInputOn() const override;
    void setTextInput(bool on) override;
    AudioOut& audio() override { return audio_; }
    void arrange(const std::vector<TopLevel>& windows) override;
    bool inDaemonWindow() const override { return daemonWindow_.has_value(); }
    // Configure mode's windows at this scale (QMS_SCALE), whatever the
    // desktop says; asked before the host starts.
    void askScale(int scale) { askedScale_ = scale; }

private:
    SdlHost() = default;
    // The host over SDL's video, once started.
    static std::unique_ptr<SdlHost> onVideo(std::string& error, bool& noDisplay);
    std::optional<InputEvent> translate(const SDL_Event& ev);
    struct Translate;  // each kind of SDL event's translation (sdl_input.cpp)
    std::optional<InputEvent> wheelOrTouch(const SDL_Event& ev);
    void keepInput();
    // A thread that turns a shutdown signal into a wake-up, so that a wait
    // for events needs no time limit to see it.
    void watchSignals();
    void stopWatchingSignals();
    // Saver mode on X: where in its window the saver's screen shows, from
    // where the window manager put the window (the primary monitor's place).
    void placeView();
    // Configure mode: the scale its windows show at (desktop_scale.h); the
    // program's screen is then the monitor's size divided by it.
    void pickScale();
    // Keeps X errors and the loss of the display from ending the process.
    void guardDisplay();
    void replaceSaverWindow();
    // A Shutdown once the display's connection is lost.
    std::optional<InputEvent> displayLost();
    // Saver mode: every monitor but the saver's own is covered black, again
    // whenever one is plugged in or out.
    void coverMonitors();
    static void fillBlack(SDL_Window* w);
    void waitUntilShown();
    // A point of an SDL window's event in screen coordinates.
    void toScreen(Uint32 windowId, int& x, int& y) const;
    // Configure mode: a press on a caption starts moving the dialog's window;
    // true while the event belongs to such a move.
    bool dragCaption(const SDL_Event& ev);
    // The point (screen coordinates) is on the caption of the top-most window there.
    bool onCaption(int x, int y) const;
    static SDL_HitTestResult hitTest(SDL_Window* window, const SDL_Point* at, void* data);
    // Where in the window a button event happened.
    SDL_Point buttonAt(const SDL_Event& ev) const;
    // A screen-saver daemon's window (XSCREENSAVER_WINDOW): read at the
    // start, drawn into in saver mode, where the daemon owns the input.
    bool findDaemonWindow(std::string& error);
    bool startInDaemonWindow();
    bool daemonOwns(const SDL_Event& ev) const;
    // The saver window's surface (null without a window). Where the window
    // shows the whole screen in the framebuffer's format the framebuffer
    // lives in it; a new surface of SDL's takes it over.
    SDL_Surface* windowSurface();
    bool showsWholeScreen(const SDL_Surface* s) const;
    // The framebuffer back into memory of its own.
    void takeBackScreen();
    // Copies the area to the window (unless the framebuffer lives there) and
    // shows it; false when SDL refused its surface.
    bool showArea(int left, int top, int right, int bottom);
    // On X the window shows through a presenter of our own that does not
    // wait for the server (x11_present.h); null elsewhere, and where the
    // server shares no memory with us: SDL's window surface serves then.
    X11Presenter* presenter();
    void dropPresenter();

    Framebuffer fb_;
    Uint32 wakeEvent_ = 0;                  // SDL's event type of wake()
    std::atomic<bool> wakeWaiting_{false};  // one such event is in SDL's queue
    std::thread signalWatch_;
    int stopWatch_ = -1;  // an eventfd that ends signalWatch_
    SDL_Window* window_ = nullptr;
    SDL_Surface* lentTo_ = nullptr;       // the window's surface while fb_ lives in it
    std::vector<SDL_Window*> blackouts_;  // the other monitors, covered black
    // The saver's screen on the desktop: the primary monitor.
    SDL_Rect primary_{};
    // The part of the framebuffer the window shows, and where in the window:
    // saver mode the whole screen at the primary monitor's place, configure
    // mode the box round the program's windows, filling its own window.
    SDL_Rect view_{};
    SDL_Point at_{};
    // Each pixel of the view shows as a square of scale_ x scale_ (configure
    // mode on a high-density screen; 1 otherwise).
    int scale_ = 1;
    std::optional<int> askedScale_;
    std::vector<TopLevel> tops_;
    bool dragging_ = false;
    SDL_Point grip_{};     // the point of the window a caption drag holds
    bool atGrip_ = false;  // the pointer stands there since the drag last moved the window
    Mode mode_ = Mode::Configure;
    bool plain_ = false;  // saver windows are override-redirect
    int cx_ = 0, cy_ = 0;
    bool presented_ = false;
    // Saver mode on its own window: the keyboard and mouse are taken back
    // whenever they are lost.
    bool holdsInput_ = false;
    // On X, whether the server gave the grab (SDL's own flag says only that
    // it asked); until then it is asked again.
    bool inputTaken_ = false;
    bool reclaiming_ = false;
    bool lostSeen_ = false;
    uint32_t lastReclaim_ = 0;
    // The input method: composition of Japanese text on or off. Text input
    // itself stays on, so the layout's characters always arrive.
    bool ime_ = false;
    // The last key pressed, to tell Alt+key (a menu character) from AltGr text.
    SDL_Keycode lastKey_ = SDLK_UNKNOWN;
    Uint16 lastKeyMod_ = 0;
    SdlAudio audio_;
    std::optional<unsigned long> daemonWindow_;
    std::unique_ptr<X11DaemonWindow> daemon_;
    std::unique_ptr<X11Presenter> presenter_;
    bool presenterTried_ = false;  // for the window of now
    // SDL's connection to a Wayland compositor, watched for its loss.
    wl_display* wayland_ = nullptr;
    bool compositorGone_ = false;
    // Events made from one SDL event, after the first (a wheel's button up).
    std::deque<InputEvent> pending_;
};

}  // namespace qms::host
