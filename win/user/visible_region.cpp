// SPDX-License-Identifier: GPL-3.0-or-later
#include "win/user/visible_region.h"

#include "win/gdi/dc.h"
#include "win/user/user.h"

namespace qms::win::user {

std::vector<RECT> visibleRegion(HWND hwnd, bool client) {
    std::vector<RECT> rects;
    Window* w = find(hwnd);
    if (!w || !IsWindowVisible(hwnd)) return rects;
    auto& h = ctx().host();
    RECT r = client ? clientRectScreen(*w) : w->rect;
    r = gdi::intersection(r, RECT{0, 0, INT(h.screenWidth()), INT(h.screenHeight())});
    // Children draw only inside their parents' client areas.
    for (Window* p = w; isChild(*p) && find(p->parent); p = find(p->parent))
        r = gdi::intersection(r, clientRectScreen(*find(p->parent)));
    if (r.right <= r.left || r.bottom <= r.top) return rects;
    rects.push_back(r);
    // Windows above the top-level window cover it.
    HWND top = topLevelOf(hwnd);
    for (HWND z : state().zorder) {
        // The order runs front to back, so windows past this point lie behind and cover nothing.
        if (z == top) break;
        Window* o = find(z);
        if (o && (o->style & WS_VISIBLE)) gdi::subtractRect(rects, o->rect);
    }
    return rects;
}

}  // namespace qms::win::user
