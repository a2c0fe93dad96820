// SPDX-License-Identifier: GPL-3.0-or-later
// What the X display's desktop offers, asked of the X server directly (SDL
// does not tell).
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct SDL_Window;

namespace qms::host {

// True when a window manager runs that keeps the EWMH full-screen state
// (_NET_WM_STATE_FULLSCREEN): a full-screen window then covers the screen
// without a frame. False with no window manager, or one without that state.
bool x11WindowManagerDoesFullScreen();

struct DesktopRect {
    int x = 0, y = 0, w = 0, h = 0;
};

// The monitors of the display: Xinerama's heads (every screen's), else
// RandR's monitors; the primary first (RandR's: the one marked primary, else
// the one showing the primary output; Xinerama's first without RandR 1.5);
// empty when the server tells neither.
std::vector<DesktopRect> x11Monitors();

// Where `window` is on the screen and its size, as the server has it now.
bool x11WindowPlace(SDL_Window* window, DesktopRect& place);

// The X resources the desktop set on the display (the root window's
// RESOURCE_MANAGER, as xrdb writes it), as they are now; "" when none.
std::string x11Resources();

// Makes sure the server knows the atom of the Motif window manager hints:
// SDL writes a borderless window's "no decorations" there only when it does.
void x11DeclareDecorationHints();

// Cuts `window` down to the union of `parts` (in its own coordinates), so
// that the desktop shows between them; false where the server cannot.
bool x11ShapeWindow(SDL_Window* window, const std::vector<DesktopRect>& parts);

// Where the pointer is on the desktop now, asked through `window`'s own
// connection (SDL's answer may lag behind a window that is moving).
bool x11PointerPosition(SDL_Window* window, int& x, int& y);

// Takes (or lets go of) the keyboard and the pointer for `window` on SDL's
// own connection, as SDL's grab does; true only when the server gave both.
// SDL counts its grab as on whether the server gave it or another client
// held it, and after one refusal of the pointer it never asks again.
bool x11GrabInput(SDL_Window* window, bool on);

// X errors and the loss of the display. A protocol error on any connection
// (a window of ours that another program unmapped or destroyed between two
// requests) is counted and the run goes on; the loss of `display`'s
// connection is noted, and Xlib no longer ends the process for it, so that
// the run can end with its clean-ups. Xlib's own handlers would print and
// end the process with 1, the screen left as it was.
void x11GuardConnection(void* display);
// The same counting of protocol errors, set before SDL opens its
// connections: SDL's teardown puts back the handler it found and then
// closes them, and an error still in flight then (a wake-up SDL sent to a
// window just destroyed) would otherwise meet Xlib's handler and end the
// run with 1 after all its clean-ups.
void x11CountErrors();
bool x11ConnectionLost();
// The protocol errors seen since the last call: how many, the last one in words.
int x11TakeErrors(std::string& last);

// The X window of an SDL window; 0 where it has none.
unsigned long x11WindowId(SDL_Window* window);
// Maps `window` again and raises it, without waiting for the server (SDL's
// own show waits for the window to be mapped, which may never come).
void x11Show(SDL_Window* window);
// The X window that an X event of SDL's (SDL_SYSWMEVENT) says was
// destroyed; 0 for every other event.
unsigned long x11DestroyedWindow(const void* sdlSysWmMessage);

// Readies the teardown of an SDL window whose X window another program
// destroyed: SDL's teardown waits for the window's unmapping, which never
// comes for a window that is gone, so that notice is queued for it first.
void x11ForgetDestroyed(SDL_Window* window);

// Takes `window` off the screen at once. SDL's own teardown of a shown
// full-screen window first asks the window manager to leave full screen and
// waits up to 100 ms for an answer that never comes where none runs; a
// window already unmapped skips that.
void x11Unmap(SDL_Window* window);

// The window id a screen-saver daemon hands its hack in XSCREENSAVER_WINDOW:
// decimal or 0x hex, as the daemons write it; nullopt when it is neither.
std::optional<unsigned long> parseDaemonWindowId(const std::string& text);

// The daemon's window, drawn into through a child of our own that covers it
// and follows its size. The child selects no input, so what the user does in
// it reaches the daemon as if the child were not there. Owns its own display
// connection; the child goes with it.
class X11DaemonWindow {
public:
    // The window's size; false when the display or the window cannot be reached.
    static bool size(unsigned long window, int& width, int& height);
    // Makes the child; null with a reason when the window is gone.
    static std::unique_ptr<X11DaemonWindow> cover(unsigned long window, std::string& error);
    ~X11DaemonWindow();
    X11DaemonWindow(const X11DaemonWindow&) = delete;
    X11DaemonWindow& operator=(const X11DaemonWindow&) = delete;

    unsigned long child() const { return child_; }
    // Keeps the child the daemon window's size; false when that window is
    // found gone (once: later calls answer true and do nothing).
    bool follow();
    bool gone() const { return gone_; }

private:
    X11DaemonWindow() = default;
    void* display_ = nullptr;
    unsigned long parent_ = 0;
    unsigned long child_ = 0;
    bool gone_ = false;
};

// Leaves the window to the daemon on the given display connection (SDL's):
// only exposure and size changes are asked for, no input.
void x11SelectNoInput(void* display, unsigned long window);

}  // namespace qms::host
