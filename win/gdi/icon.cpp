// Icons: the program's icon resources, registered from its art, and the
// system icons, drawn by us.
#include <map>

#include "win/gdi/canvas.h"
#include "win/gdi/dc.h"
#include "win/gdi/icons.h"
#include "win/screen.h"

namespace qms::gdi {

namespace {

struct IconTable {
    std::map<uint16_t, Icon> icons;
};

}  // namespace

void registerIcon(uint16_t id, std::span<const std::string_view> art) {
    win::ctx().state<IconTable>().icons[id] = iconFromArt(art);
}

const Icon* findIcon(uint16_t id) {
    auto& icons = win::ctx().state<IconTable>().icons;
    auto it = icons.find(id);
    return it == icons.end() ? nullptr : &it->second;
}

}  // namespace qms::gdi

namespace {

// An icon handle is the resource id it came from.
const qms::gdi::Icon* iconOf(HICON h) {
    if (const qms::gdi::Icon* registered = qms::gdi::findIcon(h)) return registered;
    return qms::gdi::systemIcon(h);
}

}  // namespace

HICON LoadIcon(HINSTANCE hInst, LPCSTR name) {
    auto id = HICON(reinterpret_cast<uintptr_t>(name));
    if (hInst == 0) return qms::gdi::systemIcon(id) ? id : HICON(0);
    return qms::gdi::findIcon(id) ? id : HICON(0);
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
