// Icons: the program's icon resource 100 and the system icons, drawn by us.
#include "win/gdi/canvas.h"
#include "win/gdi/dc.h"
#include "win/gdi/icons.h"
#include "win/screen.h"

namespace {

// An icon handle is the resource id it came from.
const qms::gdi::Icon* iconOf(HICON h) {
    if (h == 100) return &qms::gdi::stockIcon(qms::gdi::StockIcon::Movie);
    return qms::gdi::systemIcon(h);
}

}  // namespace

HICON LoadIcon(HINSTANCE hInst, LPCSTR name) {
    auto id = HICON(reinterpret_cast<uintptr_t>(name));
    if (hInst == 0) return qms::gdi::systemIcon(id) ? id : HICON(0);
    return id == 100 ? id : HICON(0);
}

BOOL DrawIcon(HDC hdc, INT x, INT y, HICON icon) {
    auto* dc = qms::win::gdi::findDc(hdc);
    const qms::gdi::Icon* ic = iconOf(icon);
    if (!dc || !ic) return FALSE;
    auto& fb = qms::win::ctx().host().framebuffer();
    for (const RECT& r : dc->clip)
        qms::gdi::drawIcon(qms::gdi::Canvas(fb, qms::gdi::Rect{r.left, r.top, r.right, r.bottom}), dc->origin.x + x,
                           dc->origin.y + y, *ic);
    qms::win::invalidateScreen();
    return TRUE;
}
