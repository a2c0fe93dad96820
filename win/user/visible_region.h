// SPDX-License-Identifier: GPL-3.0-or-later
// Visible regions: which parts of the screen a window may draw on. The
// window manager knows the tree and the stacking order; GDI is only handed
// the resulting rectangles when a DC is made.
#pragma once
#include <vector>

#include "win/user/user16.h"

namespace qms::win::user {

// The screen rectangles of `hwnd` (its client area, or the whole window with
// frame and caption) that lie on the screen, inside every parent's client
// area and under no window above its top-level window. Empty for a window
// that does not exist or is hidden.
std::vector<RECT> visibleRegion(HWND hwnd, bool client);

}  // namespace qms::win::user
