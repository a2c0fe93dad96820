// SPDX-License-Identifier: GPL-3.0-or-later
// Window classes and windows: creation, destruction, styles, geometry, text.
#include <algorithm>
#include <cstring>

#include "win/gdi/dc.h"
#include "win/gdi/look.h"
#include "win/kernel/cp932.h"
#include "win/screen.h"
#include "win/user/user.h"

namespace qms::win::user {

// The window table, stacking order, focus, timers and queues used below live in this one object of
// the current context.
UserState& state() { return ctx().state<UserState>(); }

// Handle 0 and a handle that has left the table both give null. The table owns the windows, so the
// pointer dies when DestroyWindow erases the entry; that is why callers that send a message look
// the handle up again afterwards.
Window* find(HWND hwnd) {
    if (hwnd == 0) return nullptr;
    auto& s = state();
    auto it = s.windows.find(hwnd);
    return it == s.windows.end() ? nullptr : it->second.get();
}

// For handles known to be in the table. With asserts compiled out a missing one would be
// dereferenced as null, so use find() where the window may be gone.
Window& get(HWND hwnd) {
    Window* w = find(hwnd);
    assert(w);
    return *w;
}

bool isChild(const Window& w) { return (w.style & WS_CHILD) != 0; }

// Climbs parents but not owners, so an owned dialog is its own top level. Gives 0 when the handle
// or one of its ancestors is missing from the table.
HWND topLevelOf(HWND hwnd) {
    Window* w = find(hwnd);
    while (w && isChild(*w) && w->parent) w = find(w->parent);
    return w ? w->hwnd : 0;
}

// The result is four thicknesses packed in a RECT, not a rectangle: how far the client area is set
// in from the left, top, right and bottom edges.
RECT frameInsets(DWORD style, DWORD exStyle) {
    // Both bits have to be set. A bare & would report a caption for a window that has just a
    // border.
    bool caption = (style & WS_CAPTION) == WS_CAPTION;
    if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME) || (style & WS_THICKFRAME)) {
        // The modal frame's own geometry, as the look draws it.
        gdi::Rect probe{0, 0, 1000, 1000};
        // The insets are the gaps between probe and client edges: a client running from 4 to 996
        // across would give 4 on the left and 1000 - 996 = 4 on the right.
        gdi::Rect c = gdi::dialogClientRect(probe, caption);
        return RECT{INT(c.left), INT(c.top), INT(probe.right - c.right), INT(probe.bottom - c.bottom)};
    }
    INT b = (style & WS_BORDER) ? 1 : 0;
    return RECT{b, INT(b + (caption ? gdi::kCaptionHeight - 1 : 0)), b, b};
}

// The stored rectangle is already in screen coordinates, so taking off the frame is enough; no
// parent has to be consulted.
RECT clientRectScreen(const Window& w) {
    RECT in = frameInsets(w.style, w.exStyle);
    RECT r = w.rect;
    r.left += in.left;
    r.top += in.top;
    r.right -= in.right;
    r.bottom -= in.bottom;
    // A window smaller than its frame gets an empty client area instead of an inverted one: at
    // left 0, width 6 and insets of 4 the edges come out as 4 and 2, and right is raised to 4.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

// Makes the key of the class table. Registration and lookup both pass through here, so "Button"
// and "BUTTON" name one class; null counts as the empty name.
static std::string upperKey(LPCSTR s) {
    std::string k = s ? s : "";
    cp932::upperInPlace(k.data());
    return k;
}

std::string describe(HWND hwnd) {
    char buf[16];
    snprintf(buf, sizeof buf, "0x%04X", hwnd);
    return buf;
}

// Looks at style bits alone: the window and its ancestors up to the top level must have
// WS_VISIBLE. Being covered or lying off the screen does not matter, and a broken parent chain
// counts as hidden.
static bool visibleOnScreen(const Window& w) {
    const Window* p = &w;
    while (p) {
        if (!(p->style & WS_VISIBLE)) return false;
        if (!isChild(*p)) return true;
        p = find(p->parent);
    }
    return false;
}

// Takes the frontmost visible top-level window containing the point, then goes down its children
// level by level until no child qualifies. A disabled top-level window is still returned;
// WS_DISABLED is tested for children alone.
HWND windowFromPoint(int x, int y) {
    auto& s = state();
    POINT pt{INT(x), INT(y)};
    for (HWND top : s.zorder) {
        Window* w = find(top);
        if (!w || !(w->style & WS_VISIBLE) || !PtInRect(&w->rect, pt)) continue;
        // Descend into the child under the point, if any. A disabled child is
        // passed over (its parent takes the click), and so is one that answers
        // WM_NCHITTEST with HTTRANSPARENT (texts, group boxes).
        HWND cur = top;
        for (;;) {
            HWND hit = 0;
            // A copy, because the hit test below runs window procedures, which may create or
            // destroy children during the walk.
            std::vector<HWND> kids = get(cur).children;
            // Backwards, since new children are appended: the last one made lies on top of its
            // siblings.
            for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
                Window* c = find(*it);
                if (!c || !(c->style & WS_VISIBLE) || (c->style & WS_DISABLED) || !PtInRect(&c->rect, pt)) continue;
                if (SendMessage(*it, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y)) == HTTRANSPARENT) continue;
                hit = *it;
                break;
            }
            // The child may have been destroyed while answering the hit test; then its parent is
            // the result.
            if (!hit || !find(hit)) break;
            cur = hit;
        }
        return cur;
    }
    return 0;
}

// Gives the host the visible top-level windows, front to back, with UTF-8 titles. Windows with a
// full caption also get the part of the bar by which they can be dragged. Without a desktop
// nothing is reported.
void reportTopLevels() {
    auto& s = state();
    if (!s.desktopShown) return;
    std::vector<host::TopLevel> list;
    for (HWND top : s.zorder) {
        Window* w = find(top);
        if (!w || !(w->style & WS_VISIBLE)) continue;
        host::TopLevel t;
        t.left = w->rect.left;
        t.top = w->rect.top;
        t.right = w->rect.right;
        t.bottom = w->rect.bottom;
        if ((w->style & WS_CAPTION) == WS_CAPTION) {
            gdi::Rect frame{w->rect.left, w->rect.top, w->rect.right, w->rect.bottom};
            gdi::Rect bar = gdi::captionBarRect(frame);
            // The system-menu box opens the menu; the rest of the bar moves.
            if (w->style & WS_SYSMENU) bar.left = gdi::sysMenuBoxRect(frame).right;
            t.dragLeft = bar.left;
            t.dragTop = bar.top;
            t.dragRight = bar.right;
            t.dragBottom = bar.bottom;
        }
        t.title = cp932::toUtf8(w->text);
        list.push_back(std::move(t));
    }
    ctx().host().arrange(list);
}

// Index 0 is the front. With T1 and T2 top-most, [T1, T2, A] becomes [T1, T2, N, A] for an
// ordinary window N, but [T1, N, T2, A] when T2 owns N. A top-most window goes straight to the
// front.
static void placeInZOrder(HWND hwnd) {
    auto& s = state();
    // Removed before it is inserted, so raising a window that is already listed does not enter it
    // twice. The position is looked up afterwards because erasing invalidates iterators.
    s.zorder.erase(std::remove(s.zorder.begin(), s.zorder.end(), hwnd), s.zorder.end());
    Window& w = get(hwnd);
    auto pos = s.zorder.begin();
    if (!(w.exStyle & WS_EX_TOPMOST)) {
        // Below every top-most window, unless it is owned by one: owned
        // pop-ups (a dialog over the saver) stay above their owner.
        HWND ownerTop = w.owner ? topLevelOf(w.owner) : 0;
        while (pos != s.zorder.end()) {
            Window* o = find(*pos);
            if (!o || !(o->exStyle & WS_EX_TOPMOST) || *pos == ownerTop) break;
            ++pos;
        }
        if (ownerTop) {
            auto it = std::find(s.zorder.begin(), s.zorder.end(), ownerTop);
            if (it != s.zorder.end()) pos = std::min(pos, it);
        }
    }
    s.zorder.insert(pos, hwnd);
}

// A child raises the top-level window it sits in. The front is that of its own band: an ordinary
// window stays behind unrelated top-most ones.
void bringToTop(HWND hwnd) {
    HWND top = topLevelOf(hwnd);
    if (top) placeInZOrder(top);
}

}  // namespace qms::win::user

using namespace qms;
using namespace qms::win;
using namespace qms::win::user;

BOOL RegisterClass(const WNDCLASS* wc) {
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return FALSE;
    auto& s = state();
    std::string key = upperKey(wc->lpszClassName);
    if (s.classes.count(key)) return FALSE;
    auto cls = std::make_unique<WindowClass>();
    cls->wc = *wc;
    cls->name = wc->lpszClassName;
    cls->wc.lpszClassName = nullptr;  // the copy owns the name
    ctx().trace().printf("win", "RegisterClass \"%s\" style 0x%04X", cp932::toUtf8(cls->name).c_str(), wc->style);
    s.classes.emplace(key, std::move(cls));
    return TRUE;
}

// WM_NCCREATE and WM_CREATE for a window just made: it is shown only once
// its creation is done, so that what WM_CREATE opens (a message box, say)
// is not hidden behind it. 0 when the creation failed or the window went.
static HWND sendCreation(Window& w, CREATESTRUCT& cs) {
    // Kept because the messages below can free the window; from the first send on, the handle is
    // used instead of `w`.
    HWND hwnd = w.hwnd;
    LPARAM lp = PtrToLParam(&cs);
    bool show = w.style & WS_VISIBLE;
    w.style &= ~DWORD(WS_VISIBLE);
    // WM_NCCREATE refuses with 0, WM_CREATE with -1. After a refused WM_NCCREATE the || skips
    // WM_CREATE, yet the window still goes through the full DestroyWindow.
    if (!SendMessage(hwnd, WM_NCCREATE, 0, lp) || SendMessage(hwnd, WM_CREATE, 0, lp) == -1) {
        DestroyWindow(hwnd);
        return 0;
    }
    if (!find(hwnd)) return 0;  // destroyed while it was being created
    if (show) ShowWindow(hwnd, SW_SHOW);
    // Showing sends messages as well, so the window may be gone by now.
    return find(hwnd) ? hwnd : HWND(0);
}

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, INT x, INT y, INT width,
                    INT height, HWND parent, HMENU menu, HINSTANCE hInst, LPVOID param) {
    auto& s = state();
    if (s.closing) {
        ctx().trace().printf("win", "CreateWindowEx refused: the run is ending");
        return 0;
    }
    registerSystemClasses();
    auto it = s.classes.find(upperKey(className));
    if (it == s.classes.end()) {
        ctx().trace().printf("win", "CreateWindowEx \"%s\": no such class",
                             cp932::toUtf8(className ? className : "").c_str());
        return 0;
    }
    if ((style & WS_CHILD) && !find(parent)) return 0;

    if (!(style & WS_CHILD) && !s.hostStarted) {
        // The host shows the screen the program asked for once it makes its first window.
        bool saver = ctx().screenMode() == host::Mode::Saver;
        if (!ctx().host().start(ctx().screenMode())) {
            // A window that cannot be shown is not made.
            ctx().trace().printf("win", "CreateWindowEx \"%s\": the screen cannot be shown",
                                 cp932::toUtf8(className).c_str());
            return 0;
        }
        s.hostStarted = true;
        // Without the saver's window the program's windows stand on a desktop.
        s.desktopShown = !saver;
        if (!saver) paintDesktop(RECT{0, 0, INT(ctx().host().screenWidth()), INT(ctx().host().screenHeight())});
    }
    auto w = std::make_unique<Window>();
    while (s.windows.count(s.nextHandle) || s.nextHandle == 0) s.nextHandle = HWND(s.nextHandle + 2);
    w->hwnd = s.nextHandle;
    s.nextHandle = HWND(s.nextHandle + 2);
    w->cls = it->second.get();
    w->proc = w->cls->wc.lpfnWndProc;
    w->style = DWORD(style);
    w->exStyle = exStyle;
    w->instance = hInst;
    w->text = windowName ? windowName : "";
    if (style & WS_CHILD) {
        w->parent = parent;
        w->id = WORD(menu);
        RECT pc = clientRectScreen(get(parent));
        SetRect(&w->rect, INT(pc.left + x), INT(pc.top + y), INT(pc.left + x + width), INT(pc.top + y + height));
    } else {
        w->owner = parent ? topLevelOf(parent) : 0;
        SetRect(&w->rect, x, y, INT(x + width), INT(y + height));
    }
    HWND hwnd = w->hwnd;
    Window* raw = w.get();
    s.windows.emplace(hwnd, std::move(w));
    if (raw->style & WS_CHILD)
        get(parent).children.push_back(hwnd);
    else
        placeInZOrder(hwnd);
    ctx().trace().printf("win", "CreateWindowEx %s class \"%s\" style 0x%08lX ex 0x%08lX (%d,%d)-(%d,%d)",
                         describe(hwnd).c_str(), cp932::toUtf8(raw->cls->name).c_str(), (unsigned long)raw->style,
                         (unsigned long)exStyle, raw->rect.left, raw->rect.top, raw->rect.right, raw->rect.bottom);

    CREATESTRUCT cs{};
    cs.lpCreateParams = param;
    cs.hInstance = hInst;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.cy = height;
    cs.cx = width;
    cs.y = y;
    cs.x = x;
    cs.style = LONG(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    return sendCreation(*raw, cs);
}

// Owned windows go first, then the window is hidden, told, stripped of its children, told again
// and removed. Screen repair waits until it has left the table.
BOOL DestroyWindow(HWND hwnd) {
    Window* w = find(hwnd);
    if (!w || w->destroying) return FALSE;
    auto& s = state();
    // Set before the first message, so a handler that destroys the same window again gets FALSE
    // and the clean-up runs once.
    w->destroying = true;
    ctx().trace().printf("win", "DestroyWindow %s", describe(hwnd).c_str());
    // Position and visibility are noted now; both are needed after the window has been hidden and
    // erased.
    RECT was = w->rect;
    bool wasVisible = visibleOnScreen(*w);
    bool topLevel = !isChild(*w);

    // Owned pop-ups go first, as Windows does.
    if (topLevel) {
        // Collected first, because the nested calls erase entries from the table being walked.
        std::vector<HWND> owned;
        for (auto& [h, o] : s.windows)
            if (!isChild(*o) && o->owner == hwnd) owned.push_back(h);
        for (HWND h : owned) DestroyWindow(h);
    }
    // Hiding while the handle still works lets ShowWindow pass focus and activation on.
    if (topLevel && wasVisible) ShowWindow(hwnd, SW_HIDE);
    // The window hears WM_DESTROY before its children go and WM_NCDESTROY after them.
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    w = find(hwnd);
    if (w) {
        // A copy, because a child that is destroyed takes itself out of its parent's list.
        std::vector<HWND> kids = w->children;
        for (HWND c : kids) DestroyWindow(c);
    }
    SendMessage(hwnd, WM_NCDESTROY, 0, 0);

    // Forget it: focus, capture, timers, queued messages.
    if (s.focus == hwnd) s.focus = 0;
    if (s.capture == hwnd) s.capture = 0;
    if (s.active == hwnd) s.active = 0;
    // Handles are reused after the counter wraps, so a leftover timer or message could otherwise
    // reach a later window with the same number.
    s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                   s.timers.end());
    s.scheduled.erase(std::remove_if(s.scheduled.begin(), s.scheduled.end(),
                                     [&](const Scheduled& m) { return m.msg.hwnd == hwnd; }),
                      s.scheduled.end());
    auto dropFor = [&](std::deque<MSG>& q) {
        q.erase(std::remove_if(q.begin(), q.end(), [&](const MSG& m) { return m.hwnd == hwnd; }), q.end());
    };
    dropFor(s.posted);
    dropFor(s.input);
    w = find(hwnd);
    if (w && w->parent) {
        if (Window* p = find(w->parent)) {
            auto& ch = p->children;
            ch.erase(std::remove(ch.begin(), ch.end(), hwnd), ch.end());
        }
    }
    s.zorder.erase(std::remove(s.zorder.begin(), s.zorder.end(), hwnd), s.zorder.end());
    s.windows.erase(hwnd);
    if (wasVisible) invalidateBelow(was);
    return TRUE;
}

namespace qms::win::user {
void destroyAllWindows() {
    auto& s = state();
    for (;;) {
        // An owner first: destroying it takes its owned pop-ups. A window
        // whose destruction is already under way (further up the stack)
        // finishes it there, its clean-up running once.
        HWND victim = 0;
        // The search restarts after each destruction, since the messages sent can change the
        // order. Children are not listed here; they go with their top-level window.
        for (HWND h : s.zorder) {
            Window* w = find(h);
            // A later window without an owner replaces the candidate, so the backmost unowned one
            // is taken. An owned window is chosen just when no unowned one is left.
            if (w && !w->destroying && (!victim || !w->owner)) victim = h;
        }
        if (!victim) break;
        DestroyWindow(victim);
    }
}
}  // namespace qms::win::user

BOOL IsWindow(HWND hwnd) { return find(hwnd) ? TRUE : FALSE; }

BOOL IsWindowVisible(HWND hwnd) {
    Window* w = find(hwnd);
    return w && visibleOnScreen(*w) ? TRUE : FALSE;
}

// Tests the window's own bit; a control in a disabled dialog still counts as enabled.
BOOL IsWindowEnabled(HWND hwnd) {
    Window* w = find(hwnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

// Returns whether the window was disabled before, not whether the call worked. Asking for the
// present state sends nothing.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
    Window* w = find(hwnd);
    if (!w) return FALSE;
    BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    if (enable && wasDisabled) {
        w->style &= ~DWORD(WS_DISABLED);
        SendMessage(hwnd, WM_ENABLE, TRUE, 0);
        InvalidateRect(hwnd, nullptr, TRUE);
    } else if (!enable && !wasDisabled) {
        w->style |= WS_DISABLED;
        auto& s = state();
        // Focus is dropped when the window itself or a direct child has it.
        if (s.focus == hwnd || (s.focus && isChild(get(s.focus)) && get(s.focus).parent == hwnd)) SetFocus(0);
        // The capture goes too when the window or one of its controls holds it.
        if (s.capture && (s.capture == hwnd || topLevelOf(s.capture) == hwnd)) {
            // Noted before the release, because WM_CANCELMODE goes to the former holder
            // afterwards.
            HWND held = s.capture;
            ReleaseCapture();
            SendMessage(held, WM_CANCELMODE, 0, 0);
        }
        SendMessage(hwnd, WM_ENABLE, FALSE, 0);
        InvalidateRect(hwnd, nullptr, TRUE);
    }
    return wasDisabled;
}

// Returns the former state. SW_HIDE hides and other commands show; a repeated request sends no
// message and repaints nothing.
BOOL ShowWindow(HWND hwnd, INT cmd) {
    Window* w = find(hwnd);
    if (!w) return FALSE;
    BOOL was = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    bool show = cmd != SW_HIDE;
    if (show == bool(was)) return was;
    SendMessage(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    // WM_SHOWWINDOW went out before the style changed, and its handler may have destroyed the
    // window.
    w = find(hwnd);
    if (!w) return was;
    if (show) {
        w->style |= WS_VISIBLE;
        invalidateWindowTree(hwnd, true);
        invalidateScreen();
        if (!isChild(*w) && !(w->style & WS_DISABLED)) SetActiveWindow(hwnd);
        // The window under the cursor sets its shape, as after a move.
        int cx = 0, cy = 0;
        ctx().host().cursorPos(cx, cy);
        if (HWND under = windowFromPoint(cx, cy); under && topLevelOf(under) == topLevelOf(hwnd))
            SendMessage(under, WM_SETCURSOR, under, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    } else {
        // Cleared before activation and repainting are worked out, so the window is neither chosen
        // again nor treated as covering the screen.
        w->style &= ~DWORD(WS_VISIBLE);
        auto& s = state();
        if (s.focus && (s.focus == hwnd || topLevelOf(s.focus) == hwnd)) SetFocus(0);
        if (!isChild(*w) && s.active == hwnd) {
            // Activation passes to the owner, or to the next visible window.
            HWND next = w->owner && IsWindowVisible(w->owner) && IsWindowEnabled(w->owner) ? w->owner : HWND(0);
            if (!next)
                for (HWND h : s.zorder)
                    if (h != hwnd && IsWindowVisible(h) && IsWindowEnabled(h)) {
                        next = h;
                        break;
                    }
            SetActiveWindow(next);
        }
        invalidateBelow(w->rect);
        if (isChild(*w)) InvalidateRect(w->parent, nullptr, TRUE);
    }
    return was;
}

// Children hold screen coordinates too, so the whole subtree shifts by the same distance.
static void moveTree(Window& w, INT dx, INT dy) {
    OffsetRect(&w.rect, dx, dy);
    for (HWND c : w.children)
        if (Window* cw = find(c)) moveTree(*cw, dx, dy);
}

// A child's x and y count from its parent's client corner. The second handle is not read: without
// SWP_NOZORDER a top-level window goes to the front of its band.
BOOL SetWindowPos(HWND hwnd, HWND, INT x, INT y, INT cx, INT cy, UINT flags) {
    Window* w = find(hwnd);
    if (!w) return FALSE;
    RECT old = w->rect;
    INT ox = 0, oy = 0;
    if (isChild(*w)) {
        RECT pc = clientRectScreen(get(w->parent));
        ox = pc.left;
        oy = pc.top;
    }
    // The target is turned into a distance: parent corner 100, x 30 and present left edge 110 give
    // 100 + 30 - 110 = 20.
    if (!(flags & SWP_NOMOVE)) moveTree(*w, INT(ox + x - w->rect.left), INT(oy + y - w->rect.top));
    if (!(flags & SWP_NOSIZE)) {
        // Measured from the corner after the move. Children keep their place and size.
        w->rect.right = INT(w->rect.left + cx);
        w->rect.bottom = INT(w->rect.top + cy);
    }
    if (!(flags & SWP_NOZORDER) && !isChild(*w)) bringToTop(hwnd);
    if (!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE))
        ctx().trace().printf("win", "SetWindowPos %s (%d,%d)-(%d,%d)", describe(hwnd).c_str(), w->rect.left,
                             w->rect.top, w->rect.right, w->rect.bottom);
    if (IsWindowVisible(hwnd)) {
        // The new rectangle is already stored, so just the uncovered part of the old one shows
        // desktop.
        invalidateBelow(old);
        invalidateWindowTree(hwnd, true);
    }
    if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOW);
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, INT x, INT y, INT cx, INT cy, BOOL) {
    return SetWindowPos(hwnd, 0, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND GetParent(HWND hwnd) {
    Window* w = find(hwnd);
    if (!w) return 0;
    return isChild(*w) ? w->parent : w->owner;
}

// Searches direct children, and the first match in creation order wins. Ids compare as 16-bit
// words, so -1 finds a control created with 0xFFFF.
HWND GetDlgItem(HWND dlg, INT id) {
    Window* d = find(dlg);
    if (!d) return 0;
    for (HWND c : d->children)
        if (Window* w = find(c); w && w->id == WORD(id)) return c;
    return 0;
}

INT GetDlgCtrlID(HWND hwnd) {
    Window* w = find(hwnd);
    return w ? INT(w->id) : 0;
}

LONG GetWindowLong(HWND hwnd, INT index) {
    Window* w = find(hwnd);
    if (!w) return 0;
    switch (index) {
        case GWL_STYLE: return LONG(w->style);
        case GWL_EXSTYLE: return LONG(w->exStyle);
        default: return 0;
    }
}

WORD GetWindowWord(HWND hwnd, INT index) {
    Window* w = find(hwnd);
    if (!w) return 0;
    switch (index) {
        case GWW_HWNDPARENT: return isChild(*w) ? w->parent : w->owner;
        case GWW_HINSTANCE: return w->instance;
        case GWW_ID: return w->id;
        default: return 0;
    }
}

void SetWindowText(HWND hwnd, LPCSTR text) { SendMessage(hwnd, WM_SETTEXT, 0, PtrToLParam(text ? text : "")); }

// A negative size must stop here: as an unsigned WPARAM, -1 would turn into 65535.
INT GetWindowText(HWND hwnd, LPSTR buffer, INT max) {
    if (!buffer || max <= 0) return 0;
    return INT(SendMessage(hwnd, WM_GETTEXT, WPARAM(max), PtrToLParam(buffer)));
}

void GetClientRect(HWND hwnd, LPRECT rect) {
    Window* w = find(hwnd);
    if (!rect) return;
    if (!w) {
        SetRectEmpty(rect);
        return;
    }
    RECT c = clientRectScreen(*w);
    SetRect(rect, 0, 0, INT(c.right - c.left), INT(c.bottom - c.top));
}

void GetWindowRect(HWND hwnd, LPRECT rect) {
    Window* w = find(hwnd);
    if (!rect) return;
    if (!w)
        SetRectEmpty(rect);
    else
        *rect = w->rect;
}

// Converts in place; an unknown window leaves the point unchanged.
void ClientToScreen(HWND hwnd, LPPOINT pt) {
    Window* w = find(hwnd);
    if (!w || !pt) return;
    RECT c = clientRectScreen(*w);
    pt->x = INT(pt->x + c.left);
    pt->y = INT(pt->y + c.top);
}

void ScreenToClient(HWND hwnd, LPPOINT pt) {
    Window* w = find(hwnd);
    if (!w || !pt) return;
    RECT c = clientRectScreen(*w);
    pt->x = INT(pt->x - c.left);
    pt->y = INT(pt->y - c.top);
}
