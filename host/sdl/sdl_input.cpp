// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard, mouse, wheel and touch, and the grab that holds them.
#include "host/sdl/sdl_host.h"

#include <algorithm>
#include <cstring>

#include "host/sdl/desktop_scale.h"
#include "host/sdl/x11_desktop.h"
#include "host/keys.h"
#include "host/ticks.h"

namespace qms::host {

// SDL's keys that have a virtual key of their own, beyond the letters,
// digits and function keys.
constexpr std::pair<SDL_Keycode, int> namedKeys[] = {
    {SDLK_RETURN, keys::Return}, {SDLK_KP_ENTER, keys::Return}, {SDLK_ESCAPE, keys::Escape},
    {SDLK_TAB, keys::Tab},       {SDLK_SPACE, keys::Space},     {SDLK_BACKSPACE, keys::Back},
    {SDLK_DELETE, keys::Delete}, {SDLK_LEFT, keys::Left},       {SDLK_UP, keys::Up},
    {SDLK_RIGHT, keys::Right},   {SDLK_DOWN, keys::Down},       {SDLK_HOME, keys::Home},
    {SDLK_END, keys::End},       {SDLK_PAGEUP, keys::Prior},    {SDLK_PAGEDOWN, keys::Next},
    {SDLK_LSHIFT, keys::Shift},  {SDLK_RSHIFT, keys::Shift},    {SDLK_LCTRL, keys::Control},
    {SDLK_RCTRL, keys::Control}, {SDLK_LALT, keys::Menu},       {SDLK_RALT, keys::Menu},
};

static int virtualKey(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return 'A' + (k - SDLK_a);
    if (k >= SDLK_0 && k <= SDLK_9) return '0' + (k - SDLK_0);
    if (k >= SDLK_F1 && k <= SDLK_F12) return keys::F1 + (k - SDLK_F1);
    for (const auto& [key, vk] : namedKeys)
        if (key == k) return vk;
    return keys::Other;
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

using Translator = std::optional<InputEvent> (*)(SdlHost&, const SDL_Event&);

// One SDL event's translation, each kind of event by a function of its own.
struct SdlHost::Translate {
    static std::optional<InputEvent> motion(SdlHost& h, const SDL_Event& ev) {
        h.cx_ = ev.motion.x;
        h.cy_ = ev.motion.y;
        h.toScreen(ev.motion.windowID, h.cx_, h.cy_);
        InputEvent e;
        e.kind = InputEvent::Kind::MouseMove;
        e.x = h.cx_;
        e.y = h.cy_;
        return e;
    }

    static std::optional<InputEvent> button(SdlHost& h, const SDL_Event& ev) {
        SDL_Point at = h.buttonAt(ev);
        h.cx_ = at.x;
        h.cy_ = at.y;
        h.toScreen(ev.button.windowID, h.cx_, h.cy_);
        InputEvent e;
        e.kind = ev.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::ButtonDown : InputEvent::Kind::ButtonUp;
        e.x = h.cx_;
        e.y = h.cy_;
        const Uint8 b = ev.button.button;
        e.button = b == SDL_BUTTON_RIGHT ? Button::Right : b == SDL_BUTTON_MIDDLE ? Button::Middle : Button::Left;
        e.dblclick = ev.type == SDL_MOUSEBUTTONDOWN && ev.button.clicks == 2;
        return e;
    }

    static std::optional<InputEvent> key(SdlHost& h, const SDL_Event& ev) {
        InputEvent e;
        e.kind = ev.type == SDL_KEYDOWN ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
        e.vk = virtualKey(ev.key.keysym.sym);
        Uint16 mod = ev.key.keysym.mod;
        if (ev.type == SDL_KEYDOWN) {
            h.lastKey_ = ev.key.keysym.sym;
            h.lastKeyMod_ = mod;
        }
        e.alt = mod & KMOD_ALT;
        e.shift = mod & KMOD_SHIFT;
        e.ctrl = mod & KMOD_CTRL;
        return e;
    }

    // The layout's characters, whatever the input method's state.
    static std::optional<InputEvent> text(SdlHost& h, const SDL_Event& ev) {
        InputEvent e;
        e.kind = InputEvent::Kind::Text;
        e.text = ev.text.text;
        // With Alt the key's own character is a menu character; a
        // different one is what AltGr (a right Alt) typed.
        auto lower = [](int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
        e.alt = (h.lastKeyMod_ & KMOD_ALT) && !(h.lastKeyMod_ & KMOD_CTRL) && e.text.size() == 1 &&
                h.lastKey_ < 0x80 && lower(static_cast<unsigned char>(e.text[0])) == lower(int(h.lastKey_));
        return e;
    }

    static std::optional<InputEvent> window(SdlHost& h, const SDL_Event& ev) {
        InputEvent e;
        if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST && h.mode_ == Mode::Saver) {
            h.inputTaken_ = false;  // a grab held goes with the focus
            h.log("another window took the focus");
            e.kind = InputEvent::Kind::Deactivate;
            return e;
        }
        const bool ours = h.window_ && ev.window.windowID == SDL_GetWindowID(h.window_);
        if (ev.window.event == SDL_WINDOWEVENT_MOVED && h.mode_ == Mode::Saver && ours) {
            h.placeView();
            h.present();
        }
        if (ev.window.event == SDL_WINDOWEVENT_EXPOSED || ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            if (ours) {
                h.placeView();
                h.present();
            } else if (SDL_Window* w = SDL_GetWindowFromID(ev.window.windowID)) {
                fillBlack(w);
            }
        }
        if (ev.window.event == SDL_WINDOWEVENT_CLOSE) return close(h, ev);  // to the active window
        return std::nullopt;
    }

    // X's own events: a window of ours that another program destroyed.
    static std::optional<InputEvent> x11(SdlHost& h, const SDL_Event& ev) {
        unsigned long gone = x11DestroyedWindow(ev.syswm.msg);
        if (!gone || h.mode_ != Mode::Saver) return std::nullopt;
        if (h.window_ && gone == x11WindowId(h.window_)) {
            h.replaceSaverWindow();
            // What closed it meant the window to close: the saver decides.
            return close(h, ev);
        }
        for (SDL_Window* w : h.blackouts_)
            if (gone == x11WindowId(w)) {
                h.log("a black window was destroyed: the monitors are covered again");
                h.coverMonitors();
                break;
            }
        return std::nullopt;
    }

    // A monitor plugged in or out, or one that changed: cover them afresh.
    static std::optional<InputEvent> display(SdlHost& h, const SDL_Event& ev) {
        if (h.mode_ == Mode::Saver && ev.display.event != SDL_DISPLAYEVENT_ORIENTATION) {
            h.log("the monitors changed");
            h.coverMonitors();
            h.present();
        }
        return std::nullopt;
    }

    static std::optional<InputEvent> close(SdlHost&, const SDL_Event&) {
        InputEvent e;
        e.kind = InputEvent::Kind::SysCommand;
        e.syscmd = keys::Close;
        return e;
    }

    static std::optional<InputEvent> wheelOrTouch(SdlHost& h, const SDL_Event& ev) { return h.wheelOrTouch(ev); }

    // The events a Windows program hears of, by SDL's event type; SDL's
    // others are dropped.
    static Translator of(Uint32 type) {
        static const std::pair<Uint32, Translator> translators[] = {
            {SDL_MOUSEMOTION, motion},
            {SDL_MOUSEBUTTONDOWN, button},
            {SDL_MOUSEBUTTONUP, button},
            {SDL_KEYDOWN, key},
            {SDL_KEYUP, key},
            {SDL_TEXTINPUT, text},
            {SDL_WINDOWEVENT, window},
            {SDL_SYSWMEVENT, x11},
            {SDL_DISPLAYEVENT, display},
            {SDL_QUIT, close},
            {SDL_MOUSEWHEEL, wheelOrTouch},
            {SDL_FINGERDOWN, wheelOrTouch},
        };
        for (const auto& [t, translator] : translators)
            if (t == type) return translator;
        return nullptr;
    }
};

std::optional<InputEvent> SdlHost::translate(const SDL_Event& ev) {
    if (ev.type == wakeEvent_) {
        wakeWaiting_ = false;
        InputEvent e;
        e.kind = InputEvent::Kind::Wake;
        return e;
    }
    if (daemonOwns(ev)) return std::nullopt;
    const bool touchButton = (ev.type == SDL_MOUSEBUTTONDOWN || ev.type == SDL_MOUSEBUTTONUP) &&
                             ev.button.which == SDL_TOUCH_MOUSEID;
    if (touchButton && mode_ == Mode::Saver) return std::nullopt;
    const bool wheelOrTouch = ev.type == SDL_MOUSEWHEEL || ev.type == SDL_FINGERDOWN;
    if (!wheelOrTouch && dragCaption(ev)) return std::nullopt;
    Translator translator = Translate::of(ev.type);
    return translator ? translator(*this, ev) : std::nullopt;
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
    // On X the server is asked first: where another program holds them,
    // SDL's own grab would try again and again for five seconds.
    const bool x11 = std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0;
    if (on && x11 && !x11GrabInput(window_, true)) {
        x11GrabInput(window_, false);  // what was had of the two goes back
        inputTaken_ = false;
        return false;
    }
    SDL_SetWindowGrab(window_, on ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowKeyboardGrab(window_, on ? SDL_TRUE : SDL_FALSE);
    SDL_PumpEvents();
    if (x11)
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
