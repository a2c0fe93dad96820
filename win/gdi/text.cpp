// SPDX-License-Identifier: GPL-3.0-or-later
// Text on device contexts: the system font, TextOut and GetTextExtent.
#include "win/gdi/text.h"

#include <map>

#include "win/gdi/dc.h"
#include "win/screen.h"

namespace qms::win::gdi {

namespace {
// One per context, shared by the callers of fontOfHeight. A height that failed to open keeps a
// null entry, so it is not tried again, and `reported` holds the message to one even when several
// heights fail.
struct FontCache {
    std::map<int, std::shared_ptr<Font>> byHeight;
    bool reported = false;
};

std::shared_ptr<Font> fontOfHeight(int height) {
    auto& c = ctx().state<FontCache>();
    auto it = c.byHeight.find(height);
    if (it != c.byHeight.end()) return it->second;
    auto f = Font::open(height);
    if (!f && !c.reported) {
        c.reported = true;
        ctx().trace().printf("host", "no font: %s", f.error().c_str());
        fprintf(stderr, "qmsmov: no Japanese font: %s\n", f.error().c_str());
    }
    return c.byHeight[height] = f.value_or(nullptr);
}
}  // namespace

std::shared_ptr<Font> systemFont() { return fontOfHeight(16); }

std::shared_ptr<Font> dialogFont(int points) { return fontOfHeight(Font::heightForPoints(points > 0 ? points : 10)); }

}  // namespace qms::win::gdi

using namespace qms;
using namespace qms::win;
using namespace qms::win::gdi;

BOOL TextOut(HDC hdc, INT x, INT y, LPCSTR text, INT count) {
    DeviceContext* dc = findDc(hdc);
    auto font = systemFont();
    if (!dc || !text || count < 0) return FALSE;
    // A missing font counts as success with nothing drawn; only an unknown DC, null text or a
    // negative count fails.
    if (!font) return TRUE;
    std::string_view t(text, size_t(count));
    auto& fb = ctx().host().framebuffer();
    // Text cells are filled with the background colour (the OPAQUE mode every DC has).
    const std::optional<uint32_t> bk = pixelOf(dc->bkColor);
    auto size = font->measure(t);
    int left = dc->origin.x + x, top = dc->origin.y + y;
    // The clip is a list of rectangles, so the whole text is drawn once for each, cut to it. Only
    // the part inside both that rectangle and the measured text is invalidated.
    for (const RECT& r : dc->clip) {
        Canvas canvas(fb, Rect{r.left, r.top, r.right, r.bottom});
        font->draw(canvas, left, top, t, pixelOf(dc->textColor), bk);
        auto drawn = canvas.clip().intersect(rectXYWH(left, top, size.cx, size.cy));
        qms::win::invalidateScreenArea(drawn.left, drawn.top, drawn.right, drawn.bottom);
    }
    return TRUE;
}

DWORD GetTextExtent(HDC hdc, LPCSTR text, INT count) {
    auto font = systemFont();
    if (!findDc(hdc) || !text || count < 0) return 0;
    // Without a font the size is an estimate of 8 pixels a byte, 16 high: 5 bytes give 40 by 16.
    if (!font) return MAKELONG(count * 8, 16);
    auto size = font->measure(std::string_view(text, size_t(count)));
    return DWORD(MAKELONG(WORD(size.cx), WORD(size.cy)));
}
