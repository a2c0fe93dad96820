// What the X display's desktop offers, asked of the X server directly (SDL
// does not tell).
#pragma once

namespace qms::host {

// True when a window manager runs that keeps the EWMH full-screen state
// (_NET_WM_STATE_FULLSCREEN): a full-screen window then covers the screen
// without a frame. False with no window manager, or one without that state.
bool x11WindowManagerDoesFullScreen();

}  // namespace qms::host
