// What the X display's desktop offers, asked of the X server directly (SDL
// does not tell).
#pragma once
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

// The monitors of the default X screen as Xinerama reports them (RandR
// monitors on today's servers), the primary first; empty when the server
// does not tell.
std::vector<DesktopRect> x11Monitors();

// Makes sure the server knows the atom of the Motif window manager hints:
// SDL writes a borderless window's "no decorations" there only when it does.
void x11DeclareDecorationHints();

// Cuts `window` down to the union of `parts` (in its own coordinates), so
// that the desktop shows between them; false where the server cannot.
bool x11ShapeWindow(SDL_Window* window, const std::vector<DesktopRect>& parts);

// Where the pointer is on the desktop now, asked through `window`'s own
// connection (SDL's answer may lag behind a window that is moving).
bool x11PointerPosition(SDL_Window* window, int& x, int& y);

}  // namespace qms::host
