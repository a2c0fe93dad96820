// SPDX-License-Identifier: GPL-3.0-or-later
// The non-client area of top-level windows: the modal frame and the caption.
#pragma once
#include "win/user/user16.h"

namespace qms::win::user {

// Draws the frame and caption of a top-level window, as active or not.
void paintNonClient(HWND hwnd, bool active);

}  // namespace qms::win::user
