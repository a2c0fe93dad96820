// SPDX-License-Identifier: GPL-3.0-or-later
// The drop-down-list combo box: a field with the selected item and a drop
// button; the open list is a pop-up window of its own above everything,
// while the combo box holds the mouse capture and answers for it.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "win/gdi/look.h"
#include "win/kernel/cp932.h"
#include "win/user/control_procs.h"

namespace qms::win::user {

namespace {

const char* const kListClass = "ComboLBox";

struct ComboData {
    std::vector<std::string> items;
    int sel = -1;
    int listHeight = 0;  // the template height: field and list together
    bool dropped = false;
    HWND list = 0;
    int top = 0;     // first item shown in the open list
    int hover = -1;  // the item the open list highlights
    int selAtOpen = -1;
    bool focused = false;
    bool buttonPressed = false;
    bool tracking = false;  // the button is held since it opened the list
};

// The way back from the list window to the combo box that owns the items.
struct ListData {
    HWND combo = 0;
};

ComboData& data(HWND h) { return controlData<ComboData>(h); }

int count(HWND h) { return int(data(h).items.size()); }

int itemHeight(HWND h) {
    auto f = controlFont(h);
    // Without a font a row counts as 16, so visibleItems() still has a height to divide by.
    return f ? gdi::comboItemHeight(*f) : 16;
}

// The open list's rectangle on the screen: below the field, or above it
// when the screen ends first.
RECT listRect(HWND h) {
    ComboData& d = data(h);
    RECT field = get(h).rect;
    int fieldHeight = field.bottom - field.top;
    // Leaves room for at least one row and the 2 pixels that visibleItems() takes off again. With
    // a template height of 100 and a field of 20, the list is 80 high.
    int height = std::max(d.listHeight - fieldHeight, itemHeight(h) + 2);
    RECT r{field.left, field.bottom, field.right, INT(field.bottom + height)};
    // A field at 100 to 120 with a list of 80 needs the screen to reach 200; if it ends at 180,
    // the list goes to 20 to 100. When there is no room above either, it stays below.
    if (r.bottom > GetSystemMetrics(SM_CYSCREEN) && field.top - height >= 0) {
        r.top = INT(field.top - height);
        r.bottom = field.top;
    }
    return r;
}

int visibleItems(HWND h) {
    RECT r = listRect(h);
    // A list 80 high with rows of 16 shows 78 / 16 = 4 whole items. The result is at least 1,
    // which keepVisible() and the page keys count on.
    return std::max(1, (r.bottom - r.top - 2) / itemHeight(h));
}

// Scrolls no further than needed. With 4 rows and top 0, item 5 moves top to 2, so that items 2 to
// 5 show. A negative index, meaning no selection, leaves top as it is.
void keepVisible(HWND h, int i) {
    ComboData& d = data(h);
    if (i < 0) return;
    int n = visibleItems(h);
    if (i < d.top) d.top = i;
    if (i >= d.top + n) d.top = i - n + 1;
}

void redraw(HWND h) {
    InvalidateRect(h, nullptr, FALSE);
    if (data(h).list) InvalidateRect(data(h).list, nullptr, FALSE);
}

// Selection by key or mouse. The index is clamped, so callers may pass one before the first or
// past the last item. Highlight and scroll are updated even when the selection stays the same,
// because tracking may have moved hover away; the parent hears of real changes alone.
void setSel(HWND h, int i) {
    ComboData& d = data(h);
    if (count(h) == 0) return;
    i = std::clamp(i, 0, count(h) - 1);
    d.hover = i;
    keepVisible(h, i);
    redraw(h);
    if (i == d.sel) return;
    d.sel = i;
    notifyParent(h, CBN_SELCHANGE);
}

LRESULT listProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_PAINT: {
            // The link is missing until openList() has stored it, and the combo box may be gone
            // already. In such cases the window is just validated, so that it does not keep asking
            // to be painted.
            HWND combo = get(hwnd).data ? static_cast<ListData*>(get(hwnd).data.get())->combo : HWND(0);
            auto font = controlFont(combo);
            if (!combo || !find(combo) || !font) {
                ValidateRect(hwnd, nullptr);
                return 0;
            }
            ComboData& d = data(combo);
            std::vector<std::string_view> views(d.items.begin(), d.items.end());
            paintControl(hwnd, [&](const gdi::Canvas& cv, gdi::Rect box) {
                gdi::drawComboList(cv, box, *font, views, d.hover, d.top);
            });
            return 0;
        }
        case WM_ERASEBKGND: return 1;
        default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

void registerListClass() { registerLayerClass(kListClass, listProc, CS_SAVEBITS); }

void openList(HWND h) {
    ComboData& d = data(h);
    if (d.dropped || !IsWindowEnabled(h)) return;
    // The parent is told before the selection and items are read, so it can still fill the list
    // here. It may also destroy the combo box, hence the check after the call.
    notifyParent(h, CBN_DROPDOWN);
    if (!find(h)) return;
    registerListClass();
    d.dropped = true;
    d.selAtOpen = d.sel;
    d.hover = d.sel;
    // Starting from the top, keepVisible() scrolls just far enough to show the selected item.
    d.top = 0;
    keepVisible(h, d.sel);
    RECT r = listRect(h);
    // Disabled, so that showing it takes the activation from nobody.
    HWND list = CreateWindowEx(WS_EX_TOPMOST, kListClass, "", WS_POPUP | WS_DISABLED, r.left, r.top,
                               INT(r.right - r.left), INT(r.bottom - r.top), topLevelOf(h), 0, get(h).instance,
                               nullptr);
    if (!list) {
        d.dropped = false;
        return;
    }
    // The link can be stored once the window exists; the list is shown after that, so its painting
    // finds the combo box.
    auto ld = std::make_shared<ListData>();
    ld->combo = h;
    get(list).data = ld;
    data(h).list = list;
    ShowWindow(list, SW_SHOW);
    bringToTop(list);
    // The list is disabled and gets no mouse input, so the combo box captures the mouse and works
    // out the items itself in itemAtClient().
    SetCapture(h);
    redraw(h);
}

// Closes the list and either keeps the selection or, with keep false, puts back the one from the
// opening and tells the parent. dropped is cleared before anything else, so a call that comes back
// here through a message returns at once.
void closeList(HWND h, bool keep) {
    ComboData& d = data(h);
    if (!d.dropped) return;
    d.dropped = false;
    d.tracking = false;
    d.buttonPressed = false;
    HWND list = d.list;
    // Forgotten before it is destroyed, so redraw() no longer reaches for the dying window.
    d.list = 0;
    if (GetCapture() == h) ReleaseCapture();
    if (list) DestroyWindow(list);
    if (!keep && d.sel != d.selAtOpen) {
        d.sel = d.selAtOpen;
        notifyParent(h, CBN_SELCHANGE);
    }
    InvalidateRect(h, nullptr, FALSE);
    // The parent may have destroyed the combo box while handling the selection change.
    if (find(h)) notifyParent(h, CBN_CLOSEUP);
}

// The item of the open list under a point given in the combo box's client coordinates.
int itemAtClient(HWND h, LPARAM lParam, bool* inList) {
    // The halves are signed: with the list above the field, or the mouse left of it, coordinates
    // are negative, and 0xFFF6 has to read as -10.
    POINT p{INT(short(LOWORD(lParam))), INT(short(HIWORD(lParam)))};
    ClientToScreen(h, &p);
    RECT r = listRect(h);
    *inList = PtInRect(&r, p);
    if (!*inList) return -1;
    auto font = controlFont(h);
    if (!font) return -1;
    gdi::Rect lr{r.left, r.top, r.right, r.bottom};
    // The first shown item is passed along so that the row under the point becomes an index into
    // all items. Callers test for a negative result as well as for inList.
    return gdi::comboListItemAt(lr, *font, count(h), p.y, data(h).top);
}

void paintField(HWND h) {
    auto font = controlFont(h);
    if (!font) {
        ValidateRect(h, nullptr);
        return;
    }
    ComboData& d = data(h);
    gdi::ComboLook look;
    look.focused = d.focused;
    look.disabled = !IsWindowEnabled(h);
    look.buttonPressed = d.buttonPressed;
    std::string text = d.sel >= 0 && d.sel < count(h) ? d.items[size_t(d.sel)] : std::string();
    paintControl(h, [&](const gdi::Canvas& cv, gdi::Rect box) { gdi::drawComboField(cv, box, *font, text, look); });
}

using qms::win::cp932::upperAscii;

// The closed control is as high as its field, whatever the template says;
// the template's height is that of the field and the open list together.
LRESULT comboCreate(HWND hwnd) {
    ComboData& d = data(hwnd);
    Window& w = get(hwnd);
    // Saved before the window shrinks, since listRect() later takes the field's height off it: a
    // template height of 100 with a field of 22 leaves 78 for the list.
    d.listHeight = w.rect.bottom - w.rect.top;
    auto font = controlFont(hwnd);
    int fieldHeight = font ? gdi::comboFieldHeight(*font) : 22;
    w.rect.bottom = INT(w.rect.top + fieldHeight);
    return 0;
}

// Unlike closeList() this sends the parent no notifications; the handle is cleared before the list
// window goes.
LRESULT comboDestroy(HWND hwnd) {
    if (data(hwnd).list) {
        HWND list = data(hwnd).list;
        data(hwnd).list = 0;
        data(hwnd).dropped = false;
        DestroyWindow(list);
    }
    if (GetCapture() == hwnd) ReleaseCapture();
    return 0;
}

LRESULT comboDlgCode(HWND hwnd, LPARAM lParam) {
    LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
    const MSG* m = static_cast<const MSG*>(LParamToPtr(lParam));
    // With the list closed these keys stay with the dialog, where they press the default button or
    // cancel. The message pointer may be null when the dialog asks in general.
    if (data(hwnd).dropped && m && m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE))
        code |= DLGC_WANTALLKEYS;  // Enter and Esc close the open list
    return code;
}

LRESULT comboAddString(HWND hwnd, LPARAM lParam) {
    const char* t = static_cast<const char*>(LParamToPtr(lParam));
    data(hwnd).items.emplace_back(t ? t : "");
    redraw(hwnd);
    // Items are appended unsorted, so the new item's index is the count less one.
    return count(hwnd) - 1;
}

LRESULT comboResetContent(HWND hwnd) {
    data(hwnd).items.clear();
    // The old indexes mean nothing without the items. No notification is sent, and an open list
    // stays open, now empty.
    data(hwnd).sel = data(hwnd).hover = -1;
    data(hwnd).top = 0;
    redraw(hwnd);
    return 0;
}

LRESULT comboSetCurSel(HWND hwnd, WPARAM wParam) {
    ComboData& d = data(hwnd);
    // The cast turns 0xFFFF into -1, which clears the selection and returns CB_ERR, as an index
    // out of range does. Unlike setSel() this does not clamp and does not notify the parent.
    int i = short(wParam);
    d.sel = d.hover = (i >= 0 && i < count(hwnd)) ? i : -1;
    keepVisible(hwnd, d.sel);
    redraw(hwnd);
    return d.sel >= 0 ? d.sel : CB_ERR;
}

LRESULT comboGetLBText(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    int i = short(wParam);
    char* buf = static_cast<char*>(LParamToPtr(lParam));
    if (i < 0 || i >= count(hwnd) || !buf) return CB_ERR;
    const std::string& t = data(hwnd).items[size_t(i)];
    // The caller's buffer must hold the text and its terminating zero; the length returned leaves
    // the zero out.
    std::memcpy(buf, t.c_str(), t.size() + 1);
    return LRESULT(t.size());
}

LRESULT comboSetFocus(HWND hwnd) {
    data(hwnd).focused = true;
    InvalidateRect(hwnd, nullptr, FALSE);
    notifyParent(hwnd, CBN_SETFOCUS);
    return 0;
}

LRESULT comboKillFocus(HWND hwnd) {
    // Losing the focus keeps the current selection. The notifications sent while closing may
    // destroy the combo box, so it is looked up again before its data is used.
    closeList(hwnd, true);
    if (!find(hwnd)) return 0;
    data(hwnd).focused = false;
    InvalidateRect(hwnd, nullptr, FALSE);
    notifyParent(hwnd, CBN_KILLFOCUS);
    return 0;
}

void toggleList(HWND hwnd) {
    if (data(hwnd).dropped)
        closeList(hwnd, true);
    else
        openList(hwnd);
}

LRESULT comboKeyDown(HWND hwnd, WPARAM wParam) {
    ComboData& d = data(hwnd);
    int page = visibleItems(hwnd);
    // A page moves one row less than is visible, so one item stays in sight: 4 rows give a step of
    // 3. A single row still steps by 1.
    int pageStep = page - 1 > 0 ? page - 1 : 1;
    switch (wParam) {
        case VK_F4: toggleList(hwnd); break;
        case VK_RETURN: closeList(hwnd, true); break;
        case VK_ESCAPE: closeList(hwnd, false); break;
        case VK_UP:
        // With nothing selected, the arrow and page keys pick the first item. Otherwise setSel()
        // clamps, so Up on item 0 asks for -1 and stays at 0.
        case VK_LEFT: setSel(hwnd, d.sel < 0 ? 0 : d.sel - 1); break;
        case VK_DOWN:
        case VK_RIGHT: setSel(hwnd, d.sel < 0 ? 0 : d.sel + 1); break;
        case VK_HOME: setSel(hwnd, 0); break;
        case VK_END: setSel(hwnd, count(hwnd) - 1); break;
        case VK_PRIOR: setSel(hwnd, d.sel < 0 ? 0 : d.sel - pageStep); break;
        case VK_NEXT: setSel(hwnd, d.sel < 0 ? 0 : d.sel + pageStep); break;
        default: break;
    }
    return 0;
}

// A letter selects the next item that starts with it.
LRESULT comboChar(HWND hwnd, WPARAM wParam) {
    uint8_t c = upperAscii(uint8_t(wParam));
    int n = count(hwnd);
    if (c < 0x20 || n == 0) return 0;
    int from = data(hwnd).sel;
    for (int k = 1; k <= n; ++k) {
        // Starts after the selected item and wraps, trying the selected one last: with 5 items and
        // item 3 selected the order is 4, 0, 1, 2, 3. Without a selection it runs from 0 to 4.
        int i = ((from < 0 ? -1 : from) + k) % n;
        const std::string& t = data(hwnd).items[size_t(i)];
        if (!t.empty() && upperAscii(uint8_t(t[0])) == c) {
            setSel(hwnd, i);
            break;
        }
    }
    return 0;
}

// A press on the closed control takes the focus and opens the list, the
// button held; on the open list it starts tracking an item; anywhere else
// it closes the list.
LRESULT comboPress(HWND hwnd, LPARAM lParam) {
    ComboData& d = data(hwnd);
    if (!d.dropped) {
        // Inside a dialog the focus is moved through the dialog, which then keeps its default
        // button in step.
        if (HWND dlg = dialogOf(hwnd))
            SendMessage(dlg, WM_NEXTDLGCTL, hwnd, TRUE);
        else
            SetFocus(hwnd);
        // If the focus ended up elsewhere, the list is not opened.
        if (GetFocus() != hwnd) return 0;
        openList(hwnd);
        // openList() may have refused, for instance because the control is disabled; then no
        // tracking may start.
        if (!data(hwnd).dropped) return 0;
        // Lets one stroke do it all: press on the field, drag onto the list, release on an item.
        data(hwnd).tracking = true;
        data(hwnd).buttonPressed = true;
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    }
    bool inList = false;
    int item = itemAtClient(hwnd, lParam, &inList);
    if (!inList) {
        closeList(hwnd, true);
        return 0;
    }
    d.tracking = true;
    if (item >= 0) {
        // Moves the highlight alone; the selection follows on release.
        d.hover = item;
        redraw(hwnd);
    }
    return 0;
}

LRESULT comboMouseMove(HWND hwnd, LPARAM lParam) {
    ComboData& d = data(hwnd);
    // The highlight follows the mouse just while the button is held.
    if (!d.dropped || !d.tracking) return 0;
    bool inList = false;
    int item = itemAtClient(hwnd, lParam, &inList);
    // Off the items the last highlight stays.
    if (item >= 0 && item != d.hover) {
        d.hover = item;
        redraw(hwnd);
    }
    return 0;
}

// Released on an item it selects it and closes the list; released on the
// field the list stays open.
LRESULT comboRelease(HWND hwnd, LPARAM lParam) {
    ComboData& d = data(hwnd);
    if (d.buttonPressed) {
        d.buttonPressed = false;
        InvalidateRect(hwnd, nullptr, FALSE);
    }
    if (!d.dropped) return 0;
    bool inList = false;
    int item = itemAtClient(hwnd, lParam, &inList);
    if (inList && item >= 0) {
        // Selected first, then closed with keep true, so the new choice is not undone.
        setSel(hwnd, item);
        closeList(hwnd, true);
    } else {
        // The next press can start tracking again.
        d.tracking = false;
    }
    return 0;
}

}  // namespace

LRESULT comboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE: return comboCreate(hwnd);
        case WM_DESTROY: return comboDestroy(hwnd);
        case WM_GETDLGCODE: return comboDlgCode(hwnd, lParam);
        case CB_ADDSTRING: return comboAddString(hwnd, lParam);
        case CB_RESETCONTENT: return comboResetContent(hwnd);
        case CB_GETCOUNT: return count(hwnd);
        // Is -1, the value of CB_ERR, when nothing is selected.
        case CB_GETCURSEL: return data(hwnd).sel;
        case CB_SETCURSEL: return comboSetCurSel(hwnd, wParam);
        case CB_GETLBTEXT: return comboGetLBText(hwnd, wParam, lParam);
        case CB_SHOWDROPDOWN:
            if (wParam)
                openList(hwnd);
            else
                closeList(hwnd, true);
            return TRUE;
        case CB_GETDROPPEDSTATE: return data(hwnd).dropped ? TRUE : FALSE;
        case WM_SETFOCUS: return comboSetFocus(hwnd);
        case WM_KILLFOCUS: return comboKillFocus(hwnd);
        case WM_ENABLE:
            // A disabled combo box must not keep an open list or the mouse capture.
            if (!wParam) closeList(hwnd, true);
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_CANCELMODE: closeList(hwnd, true); return 0;
        case WM_KEYDOWN: return comboKeyDown(hwnd, wParam);
        case WM_SYSKEYDOWN:
            // Alt+Up and Alt+Down open or close the list; other system keys, such as those for
            // menus, need the default handling.
            if (wParam != VK_DOWN && wParam != VK_UP) return DefWindowProc(hwnd, msg, wParam, lParam);
            toggleList(hwnd);
            return 0;
        case WM_CHAR: return comboChar(hwnd, wParam);
        case WM_LBUTTONDOWN:
        // The second press of a quick pair can arrive as a double click and has to count as a
        // press too.
        case WM_LBUTTONDBLCLK: return comboPress(hwnd, lParam);
        case WM_MOUSEMOVE: return comboMouseMove(hwnd, lParam);
        case WM_LBUTTONUP: return comboRelease(hwnd, lParam);
        case WM_PAINT: paintField(hwnd); return 0;
        case WM_ERASEBKGND: return 1;
        default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace qms::win::user
