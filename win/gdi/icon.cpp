// SPDX-License-Identifier: GPL-3.0-or-later
// Icons: the program's icon resources, registered from its art, and the
// system icons, drawn by us.
#include <map>

#include "win/gdi/canvas.h"
#include "win/gdi/dc.h"
#include "win/gdi/icons.h"
#include "win/screen.h"

using namespace qms::win;

namespace qms::win::gdi {

namespace {

struct IconTable {
    std::map<uint16_t, Icon> icons;
};

}  // namespace

void registerIcon(uint16_t id, std::span<const std::string_view> art) {
    ctx().state<IconTable>().icons[id] = iconFromArt(art);
}

const Icon* findIcon(uint16_t id) {
    auto& icons = ctx().state<IconTable>().icons;
    auto it = icons.find(id);
    return it == icons.end() ? nullptr : &it->second;
}

}  // namespace qms::win::gdi

namespace {

// An icon handle is the resource id it came from.
const gdi::Icon* iconOf(HICON h) {
    if (const gdi::Icon* registered = gdi::findIcon(h)) return registered;
    return gdi::systemIcon(h);
}

}  // namespace

HICON LoadIcon(HINSTANCE hInst, LPCSTR name) {
    auto id = HICON(reinterpret_cast<uintptr_t>(name));
    if (hInst == 0) return gdi::systemIcon(id) ? id : HICON(0);
    return gdi::findIcon(id) ? id : HICON(0);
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
