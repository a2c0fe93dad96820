// Icons: the program's icon resource 100 and the system icons, drawn by us.
#include "win/gdi/canvas.h"
#include "win/gdi/dc.h"
#include "win/gdi/icons.h"
#include "win/screen.h"

using namespace qms::win;

namespace {

// An icon handle is the resource id it came from.
const gdi::Icon* iconOf(HICON h) {
    if (h == 100) return &gdi::stockIcon(gdi::StockIcon::Movie);
    return gdi::systemIcon(h);
}

}  // namespace

HICON LoadIcon(HINSTANCE hInst, LPCSTR name) {
    auto id = HICON(reinterpret_cast<uintptr_t>(name));
    if (hInst == 0) return gdi::systemIcon(id) ? id : HICON(0);
    return id == 100 ? id : HICON(0);
}

BOOL DrawIcon(HDC hdc, INT x, INT y, HICON icon) {
    auto* dc = gdi::findDc(hdc);
    const gdi::Icon* ic = iconOf(icon);
    if (!dc || !ic) return FALSE;
    auto& fb = ctx().host().framebuffer();
    for (const RECT& r : dc->clip)
        gdi::drawIcon(gdi::Canvas(fb, gdi::Rect{r.left, r.top, r.right, r.bottom}), dc->origin.x + x,
                      dc->origin.y + y, *ic);
    invalidateScreen();
    return TRUE;
}
