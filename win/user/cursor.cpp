// SPDX-License-Identifier: GPL-3.0-or-later
// The cursor: its shape and its position.
#include <algorithm>

#include "win/user/user.h"

using namespace qms;
using namespace qms::win;
using namespace qms::win::user;

// Handle 1 is the system arrow; a window class with no cursor sets 0,
// which hides it.
HCURSOR SetCursor(HCURSOR cursor) {
    auto& s = state();
    HCURSOR old = s.cursor;
    if (old != cursor) {
        s.cursor = cursor;
        ctx().host().showCursor(cursor != 0);
    }
    return old;
}

void GetCursorPos(LPPOINT pt) {
    if (!pt) return;
    int x = 0, y = 0;
    ctx().host().cursorPos(x, y);
    pt->x = INT(x);
    pt->y = INT(y);
}

void SetCursorPos(INT x, INT y) {
    auto& h = ctx().host();
    int cx = std::clamp<int>(x, 0, h.screenWidth() - 1);
    int cy = std::clamp<int>(y, 0, h.screenHeight() - 1);
    ctx().trace().printf("input", "SetCursorPos %d %d -> %d %d", x, y, cx, cy);
    h.setCursorPos(cx, cy);
}
