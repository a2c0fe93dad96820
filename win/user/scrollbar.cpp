// SPDX-License-Identifier: GPL-3.0-or-later
// The scroll-bar control, horizontal or (SBS_VERT) vertical: arrows and page
// areas that repeat while held, a thumb that can be dragged, and the keyboard
// while it has the focus. It tells its parent with WM_HSCROLL or WM_VSCROLL
// (code; position and itself in lParam) and moves only when the parent sets
// the new position.
#include <algorithm>
#include <optional>

#include "win/gdi/look.h"
#include "win/user/control_procs.h"

namespace qms::win::user {

namespace {

constexpr UINT kRepeatTimer = 1;
constexpr UINT kRepeatDelay = 400;  // before the first repeat
constexpr UINT kRepeatRate = 100;

struct ScrollData {
    INT min = 0;
    INT max = 0;
    INT pos = 0;
    gdi::ScrollPart pressed = gdi::ScrollPart::None;  // the part held down
    bool overPressed = false;                         // the cursor is still on that part
    bool dragging = false;
    int grab = 0;  // the cursor's distance from the thumb's leading edge
    INT trackPos = 0;
    bool focused = false;
    POINT cursor{};  // last cursor position, client coordinates
};

ScrollData& data(HWND h) { return controlData<ScrollData>(h); }

gdi::Rect box(HWND h) {
    RECT c;
    GetClientRect(h, &c);
    return gdi::Rect{0, 0, c.right, c.bottom};
}

bool vertical(HWND h) { return GetWindowLong(h, GWL_STYLE) & SBS_VERT; }

gdi::ScrollLayout layout(HWND h) {
    ScrollData& d = data(h);
    INT pos = d.dragging ? d.trackPos : d.pos;
    return vertical(h) ? gdi::layoutVScroll(box(h), d.min, d.max, pos)
                       : gdi::layoutHScroll(box(h), d.min, d.max, pos);
}

gdi::ScrollPart hitTest(HWND h, const gdi::ScrollLayout& l, POINT pt) {
    return vertical(h) ? gdi::vscrollHitTest(l, pt.x, pt.y) : gdi::hscrollHitTest(l, pt.x, pt.y);
}

// The cursor's distance from the thumb's leading edge, along the bar.
int alongFromThumb(HWND h, const gdi::ScrollLayout& l, POINT pt) {
    return vertical(h) ? pt.y - l.thumb.top : pt.x - l.thumb.left;
}

void tell(HWND h, WORD code, INT pos = 0) {
    Window* w = find(h);
    if (!w || !isChild(*w)) return;
    SendMessage(w->parent, vertical(h) ? WM_VSCROLL : WM_HSCROLL, code, MAKELPARAM(WORD(pos), h));
}

WORD codeOf(gdi::ScrollPart p) {
    using P = gdi::ScrollPart;
    switch (p) {
        case P::LineLeft: return SB_LINEUP;
        case P::LineRight: return SB_LINEDOWN;
        case P::PageLeft: return SB_PAGEUP;
        case P::PageRight: return SB_PAGEDOWN;
        default: return SB_ENDSCROLL;
    }
}

// One step of the held part, as long as the cursor is still on it.
void step(HWND h) {
    ScrollData& d = data(h);
    auto l = layout(h);
    d.overPressed = hitTest(h, l, d.cursor) == d.pressed;
    InvalidateRect(h, nullptr, FALSE);
    if (d.overPressed) tell(h, codeOf(d.pressed));
}

void paint(HWND h) {
    ScrollData& d = data(h);
    gdi::ScrollLook look;
    look.disabled = !IsWindowEnabled(h);
    look.pressed = d.overPressed ? d.pressed : gdi::ScrollPart::None;
    look.thumbInverted = d.focused && !d.dragging;  // the focused bar shows its thumb inverted
    INT pos = d.dragging ? d.trackPos : d.pos;
    bool down = vertical(h);
    paintControl(h, [&](const gdi::Canvas& cv, gdi::Rect b) {
        if (down)
            gdi::drawVScroll(cv, b, d.min, d.max, pos, look);
        else
            gdi::drawHScroll(cv, b, d.min, d.max, pos, look);
    });
}

POINT pointOf(LPARAM lParam) { return POINT{INT(short(LOWORD(lParam))), INT(short(HIWORD(lParam)))}; }

// The scroll code of a key; none for a key the bar does not take.
std::optional<WORD> keyCode(WPARAM vk) {
    switch (vk) {
        case VK_LEFT:
        case VK_UP: return SB_LINEUP;
        case VK_RIGHT:
        case VK_DOWN: return SB_LINEDOWN;
        case VK_PRIOR: return SB_PAGEUP;
        case VK_NEXT: return SB_PAGEDOWN;
        case VK_HOME: return SB_TOP;
        case VK_END: return SB_BOTTOM;
        default: return std::nullopt;
    }
}

// A press on the thumb drags it; one on an arrow or a page area steps at
// once and then repeats while it is held.
LRESULT scrollPress(HWND hwnd, LPARAM lParam) {
    using P = gdi::ScrollPart;
    ScrollData& d = data(hwnd);
    if (GetWindowLong(hwnd, GWL_STYLE) & WS_TABSTOP) {
        if (HWND dlg = dialogOf(hwnd))
            SendMessage(dlg, WM_NEXTDLGCTL, hwnd, TRUE);
        else
            SetFocus(hwnd);
    }
    if (!find(hwnd)) return 0;
    d.cursor = pointOf(lParam);
    auto l = layout(hwnd);
    P part = hitTest(hwnd, l, d.cursor);
    if (part == P::None) return 0;
    SetCapture(hwnd);
    if (part == P::Thumb) {
        d.dragging = true;
        d.grab = alongFromThumb(hwnd, l, d.cursor);
        d.trackPos = std::clamp(d.pos, d.min, d.max);
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    }
    d.pressed = part;
    step(hwnd);
    if (find(hwnd) && data(hwnd).pressed != P::None) SetTimer(hwnd, kRepeatTimer, kRepeatDelay, nullptr);
    return 0;
}

LRESULT scrollRepeat(HWND hwnd, WPARAM id) {
    if (id != kRepeatTimer) return 0;
    if (data(hwnd).pressed == gdi::ScrollPart::None) {
        KillTimer(hwnd, kRepeatTimer);
        return 0;
    }
    SetTimer(hwnd, kRepeatTimer, kRepeatRate, nullptr);
    step(hwnd);
    return 0;
}

LRESULT scrollMouseMove(HWND hwnd, LPARAM lParam) {
    ScrollData& d = data(hwnd);
    d.cursor = pointOf(lParam);
    if (d.dragging) {
        auto l = layout(hwnd);
        INT p = vertical(hwnd) ? INT(gdi::vscrollPosForThumb(l, d.min, d.max, d.cursor.y - d.grab))
                               : INT(gdi::hscrollPosForThumb(l, d.min, d.max, d.cursor.x - d.grab));
        if (p != d.trackPos) {
            d.trackPos = p;
            InvalidateRect(hwnd, nullptr, FALSE);
            tell(hwnd, SB_THUMBTRACK, p);
        }
    } else if (d.pressed != gdi::ScrollPart::None) {
        bool over = hitTest(hwnd, layout(hwnd), d.cursor) == d.pressed;
        if (over != d.overPressed) {
            d.overPressed = over;
            InvalidateRect(hwnd, nullptr, FALSE);
        }
    }
    return 0;
}

// The press ends: a dragged thumb lands where it is, a held part stops.
LRESULT scrollRelease(HWND hwnd) {
    ScrollData& d = data(hwnd);
    if (GetCapture() == hwnd) ReleaseCapture();
    if (d.dragging) {
        d.dragging = false;
        InvalidateRect(hwnd, nullptr, FALSE);
        tell(hwnd, SB_THUMBPOSITION, d.trackPos);
        tell(hwnd, SB_ENDSCROLL);
        return 0;
    }
    if (d.pressed != gdi::ScrollPart::None) {
        d.pressed = gdi::ScrollPart::None;
        d.overPressed = false;
        KillTimer(hwnd, kRepeatTimer);
        InvalidateRect(hwnd, nullptr, FALSE);
        tell(hwnd, SB_ENDSCROLL);
    }
    return 0;
}

}  // namespace

LRESULT scrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_GETDLGCODE: return DLGC_WANTARROWS;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            data(hwnd).focused = msg == WM_SETFOCUS;
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_ENABLE: InvalidateRect(hwnd, nullptr, FALSE); return 0;
        case WM_KEYDOWN:
            if (auto code = keyCode(wParam)) tell(hwnd, *code);
            return 0;
        case WM_KEYUP:
            if (keyCode(wParam)) tell(hwnd, SB_ENDSCROLL);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: return scrollPress(hwnd, lParam);
        case WM_TIMER: return scrollRepeat(hwnd, wParam);
        case WM_MOUSEMOVE: return scrollMouseMove(hwnd, lParam);
        case WM_CANCELMODE:  // the capture was taken away: the press ends here
        case WM_LBUTTONUP: return scrollRelease(hwnd);
        case WM_PAINT: paint(hwnd); return 0;
        case WM_ERASEBKGND: return 1;
        default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace qms::win::user

using namespace qms::win::user;

namespace {
// The scroll-bar control itself; the bars of ordinary windows do not exist here.
ScrollData* controlOf(HWND hwnd, INT bar) {
    Window* w = find(hwnd);
    if (bar != SB_CTL || !w || w->proc != scrollBarProc) {
        qms::win::ctx().trace().printf("win", "scroll bar %s bar %d: only SB_CTL of a scroll-bar control exists",
                                       describe(hwnd).c_str(), bar);
        return nullptr;
    }
    return &data(hwnd);
}
}  // namespace

INT SetScrollPos(HWND hwnd, INT bar, INT pos, BOOL redraw) {
    ScrollData* d = controlOf(hwnd, bar);
    if (!d) return 0;
    INT old = d->pos;
    d->pos = std::clamp(pos, std::min(d->min, d->max), std::max(d->min, d->max));
    if (redraw) InvalidateRect(hwnd, nullptr, FALSE);
    return old;
}

INT GetScrollPos(HWND hwnd, INT bar) {
    ScrollData* d = controlOf(hwnd, bar);
    return d ? d->pos : INT(0);
}

void SetScrollRange(HWND hwnd, INT bar, INT minPos, INT maxPos, BOOL redraw) {
    ScrollData* d = controlOf(hwnd, bar);
    if (!d) return;
    d->min = minPos;
    d->max = maxPos;
    d->pos = std::clamp(d->pos, std::min(minPos, maxPos), std::max(minPos, maxPos));
    if (redraw) InvalidateRect(hwnd, nullptr, FALSE);
}
