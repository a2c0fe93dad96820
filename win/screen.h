// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing into the host's framebuffer marks the screen dirty; the message
// loop presents it once before it next waits: only the dirty area when
// every drawing since the last time said where it drew.
#pragma once

namespace qms::win {

// Something changed anywhere on the screen.
void invalidateScreen();
// Something changed inside [left, right) x [top, bottom).
void invalidateScreenArea(int left, int top, int right, int bottom);

struct ScreenDirt {
    bool any = false;
    bool whole = false;
    int left = 0, top = 0, right = 0, bottom = 0;
};
// What changed since the last call, and forgets it.
ScreenDirt takeScreenDirt();

}  // namespace qms::win
