// SPDX-License-Identifier: GPL-3.0-or-later
// The non-client area of top-level windows: the modal frame and the caption.
#include "win/gdi/canvas.h"
#include "win/gdi/dc.h"
#include "win/gdi/look.h"
#include "win/gdi/text.h"
#include "win/screen.h"
#include "win/user/ncpaint.h"
#include "win/user/user.h"
#include "win/user/visible_region.h"

namespace qms::win::user {

// Draws the frame straight into the host's framebuffer, in screen coordinates and without a DC.
// Hidden windows and those without frame insets are left alone.
void paintNonClient(HWND hwnd, bool active) {
    Window* w = find(hwnd);
    if (!w || !IsWindowVisible(hwnd)) return;
    RECT in = frameInsets(w->style, w->exStyle);
    if (in.left == 0 && in.top == 0) return;
    auto font = gdi::systemFont();
    auto& fb = ctx().host().framebuffer();
    gdi::Rect r{w->rect.left, w->rect.top, w->rect.right, w->rect.bottom};
    gdi::FrameLook look;
    look.active = active;
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so both must be set; a test for non-zero
    // would give a merely bordered window a caption.
    look.caption = (w->style & WS_CAPTION) == WS_CAPTION;
    look.sysMenu = (w->style & WS_SYSMENU) != 0;
    for (const RECT& c : visibleRegion(hwnd, false)) {
        gdi::Canvas cv(fb, gdi::Rect{c.left, c.top, c.right, c.bottom});
        if (in.left >= gdi::kDialogFrame && font)
            gdi::drawDialogFrame(cv, r, *font, w->text, look);
        else
            cv.frame(r, gdi::color::WindowFrame);
    }
    // Tells the screen that its pixels changed; GetMessage presents only when such a change is
    // recorded.
    invalidateScreen();
}

}  // namespace qms::win::user
