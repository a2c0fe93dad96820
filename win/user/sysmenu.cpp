// SPDX-License-Identifier: GPL-3.0-or-later
// The system menu of top-level windows with WS_SYSMENU: its items and their
// states (GetSystemMenu, EnableMenuItem), and the modal menu that Alt+Space or
// a click on the system-menu box opens. A chosen item is posted to the window
// as WM_SYSCOMMAND; a greyed item cannot be chosen, and a greyed Close also
// keeps Alt+F4 from closing the window.
#include <algorithm>
#include <map>
#include <vector>

#include "win/gdi/look.h"
#include "win/kernel/cp932.h"
#include "win/kernel/language.h"
#include "win/user/control_procs.h"

namespace qms::win::user {

namespace {

struct Item {
    UINT cmd = 0;      // 0 for a separator
    std::string text;  // CP932
    // The code here looks at the MF_GRAYED and MF_DISABLED bits, and either one alone makes the
    // item greyed.
    UINT flags = MF_ENABLED;
};

struct Menu {
    HWND owner = 0;
    std::vector<Item> items;
};

// The two maps are kept in step: a handle in byWindow is also a key in menus. Whoever erases one
// entry must erase the other, since menuOfWindow() indexes menus without checking and would create
// an empty menu there.
struct MenuStore {
    std::map<HMENU, Menu> menus;
    std::map<HWND, HMENU> byWindow;
    HMENU next = 0x5000;
};

MenuStore& store() { return ctx().state<MenuStore>(); }

// The items' texts in each interface language (the mnemonics the same).
struct ItemTexts {
    const char* move;
    const char* close;
    const char* switchTo;
};
const ItemTexts kItemTexts[2] = {
    {"移動(&M)", "閉じる(&C)\tAlt+F4", "切り替え(&W)...\tCtrl+Esc"},
    {"&Move", "&Close\tAlt+F4", "S&witch To...\tCtrl+Esc"},
};

std::vector<Item> defaultItems() {
    const ItemTexts& texts = kernel::inLanguage(kItemTexts);
    return {
        {SC_MOVE, cp932::fromUtf8(texts.move), MF_ENABLED},
        {SC_CLOSE, cp932::fromUtf8(texts.close), MF_ENABLED},
        {0, "", MF_ENABLED},
        {SC_TASKLIST, cp932::fromUtf8(texts.switchTo), MF_ENABLED},
    };
}

// Forgets the menus of windows that are gone (their handles may come again).
void dropStale() {
    auto& s = store();
    for (auto it = s.byWindow.begin(); it != s.byWindow.end();) {
        if (find(it->first)) {
            ++it;
            continue;
        }
        // The menu goes first, while the iterator that holds its handle is still valid; erasing
        // the window's entry then yields the next one.
        s.menus.erase(it->second);
        it = s.byWindow.erase(it);
    }
}

Menu* menuOfWindow(HWND top) {
    auto& s = store();
    auto it = s.byWindow.find(top);
    return it == s.byWindow.end() ? nullptr : &s.menus[it->second];
}

bool hasSystemMenu(HWND top) {
    Window* w = find(top);
    return w && !isChild(*w) && (w->style & WS_SYSMENU);
}

// The default items when the window's own copy was never asked for.
std::vector<Item> itemsOf(HWND top) {
    // The items are returned as a copy, so an EnableMenuItem() call while the menu is open does
    // not change the open pop-up.
    if (Menu* m = menuOfWindow(top)) return m->items;
    return defaultItems();
}

// Shared between the pop-up window's data and trackSystemMenu(), so it outlives the window if that
// is destroyed during the modal loop.
struct Popup {
    HWND owner = 0;
    std::vector<Item> items;
    gdi::MenuLayout layout;
    int selected = -1;
};

LRESULT popupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_PAINT: {
            auto* p = static_cast<Popup*>(get(hwnd).data.get());
            auto font = gdi::systemFont();
            if (!p || !font) {
                // The data is attached after CreateWindowEx returns, so it can still be missing
                // here. Validating keeps the queue from handing out WM_PAINT for the same region
                // again and again.
                ValidateRect(hwnd, nullptr);
                return 0;
            }
            std::vector<gdi::MenuItem> look;
            for (const Item& i : p->items)
                look.push_back({i.text, (i.flags & (MF_GRAYED | MF_DISABLED)) != 0, i.cmd == 0});
            paintControl(hwnd, [&](const gdi::Canvas& cv, gdi::Rect) {
                gdi::drawMenu(cv, p->layout, *font, look, p->selected);
            });
            return 0;
        }
        case WM_ERASEBKGND: return 1;
        default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

void registerPopupClass() { registerLayerClass("#32768", popupProc, CS_SAVEBITS); }

bool grayed(const Item& i) { return (i.flags & (MF_GRAYED | MF_DISABLED)) != 0; }

// Steps from `from` in direction dir, wrapping round, to the next item that is not a separator;
// greyed items can be selected. With the four default items, going down from 1 meets the separator
// at 2 and gives 3, and going down from 3 gives (3 + 1 + 8) % 4 = 0. From -1, down starts at 0 and
// up at 3. Adding n * 2 keeps the dividend positive, and an empty list returns `from`.
int nextItem(const Popup& p, int from, int dir) {
    int n = int(p.items.size());
    for (int k = 1; k <= n; ++k) {
        int i = ((from < 0 ? (dir > 0 ? -1 : 0) : from) + dir * k + n * 2) % n;
        if (p.items[size_t(i)].cmd != 0) return i;
    }
    return from;
}

// Makes the menu's pop-up window below the system-menu box, its first item
// selected; 0 when it cannot be made.
HWND openPopup(HWND top, const gdi::Font& font, std::shared_ptr<Popup> popup) {
    registerPopupClass();
    popup->owner = top;
    popup->items = itemsOf(top);
    const RECT& wr = get(top).rect;
    gdi::Rect box = gdi::sysMenuBoxRect(gdi::Rect{wr.left, wr.top, wr.right, wr.bottom});
    std::vector<gdi::MenuItem> look;
    for (const Item& i : popup->items) look.push_back({i.text, grayed(i), i.cmd == 0});
    popup->layout = gdi::layoutMenu(font, box.left, box.bottom, look);
    popup->selected = nextItem(*popup, -1, 1);
    const auto& f = popup->layout.frame;
    HWND menu = CreateWindowEx(WS_EX_TOPMOST, "#32768", "", WS_POPUP | WS_DISABLED, INT(f.left), INT(f.top),
                               INT(f.width()), INT(f.height()), top, 0, get(top).instance, nullptr);
    if (!menu) return 0;
    get(menu).data = std::move(popup);
    ShowWindow(menu, SW_SHOW);
    bringToTop(menu);
    // With the capture, clicks outside the menu also come to the modal loop, which closes the menu
    // on them.
    SetCapture(menu);
    return menu;
}

// An open menu while its modal loop runs: what the keys and the mouse do
// to it, and what was chosen.
struct Tracking {
    HWND menu = 0;
    Popup& popup;
    // 0 means that nothing was chosen, which is unambiguous because choose() never accepts a cmd
    // of 0.
    UINT chosen = 0;
    bool done = false;

    void select(int i) {
        if (i != popup.selected) {
            popup.selected = i;
            InvalidateRect(menu, nullptr, FALSE);
        }
    }

    void choose(int i) {
        // This also covers the -1 of an empty selection or of a point on no item.
        if (i < 0 || size_t(i) >= popup.items.size()) return;
        const Item& it = popup.items[size_t(i)];
        if (it.cmd == 0 || grayed(it)) return;  // a greyed item cannot be chosen
        chosen = it.cmd;
        done = true;
    }

    void key(WPARAM vk) {
        switch (vk) {
            case VK_UP: select(nextItem(popup, popup.selected, -1)); break;
            case VK_DOWN: select(nextItem(popup, popup.selected, 1)); break;
            case VK_RETURN: choose(popup.selected); break;
            case VK_ESCAPE:
            case VK_MENU: done = true; break;
            default:
                // The virtual-key code of a letter key equals its upper-case ASCII code, so M
                // arrives as 0x4D. A greyed match is selected but leaves the menu open, as
                // choose() refuses it.
                for (size_t i = 0; i < popup.items.size(); ++i)
                    if (popup.items[i].cmd && gdi::mnemonicOf(popup.items[i].text) == uint8_t(vk)) {
                        select(int(i));
                        choose(int(i));
                        break;
                    }
                break;
        }
    }

    void mouse(const MSG& m) {
        // The layout was built from the window's screen rectangle, so it is compared with the
        // message's screen position and not with lParam.
        int i = gdi::menuItemAt(popup.layout, m.pt.x, m.pt.y);
        bool inside = popup.layout.frame.contains(m.pt.x, m.pt.y);
        if (m.message == WM_MOUSEMOVE) {
            if (i >= 0 && popup.items[size_t(i)].cmd) select(i);
        } else if (m.message == WM_LBUTTONUP) {
            if (inside) choose(i);  // the release that opened it, outside, does nothing
        } else if (!inside) {
            done = true;  // a click elsewhere closes the menu and goes nowhere
        }
    }

    // True for the messages the menu takes; the others go on as usual.
    bool handle(const MSG& m) {
        switch (m.message) {
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN: key(m.wParam); return true;
            case WM_KEYUP:
            case WM_SYSKEYUP:
            case WM_CHAR:
            // Key releases and characters are swallowed, so that the rest of the keystroke that
            // opened the menu does not reach the program's windows.
            case WM_SYSCHAR: return true;
            case WM_MOUSEMOVE:
            case WM_LBUTTONDOWN:
            case WM_LBUTTONUP:
            case WM_RBUTTONDOWN:
            case WM_MBUTTONDOWN: mouse(m); return true;
            // Paint and timer messages are dispatched by runModalLoop(), so the menu itself gets
            // drawn and other windows keep working.
            default: return false;
        }
    }
};

}  // namespace

bool systemMenuItemGrayed(HWND top, UINT cmd) {
    if (!hasSystemMenu(top)) return false;
    for (const Item& i : itemsOf(top))
        if (i.cmd == cmd) return grayed(i);
    return false;
}

bool onSystemMenuBox(HWND top, LPARAM clientPoint) {
    // WS_CAPTION consists of two bits, so a window with just a border would pass a plain non-zero
    // test.
    if (!hasSystemMenu(top) || (get(top).style & WS_CAPTION) != WS_CAPTION) return false;
    // The box lies outside the client area, so the coordinates are usually negative and need the
    // cast to short: a high word of 0xFFF6 is -10, not 65526.
    POINT p{INT(short(LOWORD(clientPoint))), INT(short(HIWORD(clientPoint)))};
    ClientToScreen(top, &p);
    const RECT& wr = get(top).rect;
    return gdi::sysMenuBoxRect(gdi::Rect{wr.left, wr.top, wr.right, wr.bottom}).contains(p.x, p.y);
}

// Returns after the menu has closed. Dispatched messages may destroy the menu or its owner
// meanwhile, hence the find() checks in the loop's condition and after it.
void trackSystemMenu(HWND top) {
    if (!hasSystemMenu(top)) return;
    auto font = gdi::systemFont();
    if (!font) return;
    auto& tr = ctx().trace();
    auto popup = std::make_shared<Popup>();
    HWND menu = openPopup(top, *font, popup);
    if (!menu) return;
    tr.printf("win", "system menu of %s open", describe(top).c_str());
    Tracking t{menu, *popup};
    runModalLoop(
        MSGF_MENU, [&] { return t.done || !find(menu) || !find(top); }, [&](MSG& m) { return t.handle(m); });
    if (GetCapture() == menu) ReleaseCapture();
    if (find(menu)) DestroyWindow(menu);
    if (t.chosen) {
        tr.printf("win", "system menu of %s chose 0x%04X", describe(top).c_str(), t.chosen);
        // Posted rather than sent, so the window handles the command from its message loop, after
        // the menu is gone.
        if (find(top)) PostMessage(top, WM_SYSCOMMAND, WPARAM(t.chosen), 0);
    } else {
        tr.printf("win", "system menu of %s closed", describe(top).c_str());
    }
}

bool systemMenuDefault(HWND top, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_KEYMENU || (wParam & 0xFFF0) == SC_MOUSEMENU) {
                if (!hasSystemMenu(top)) return false;
                if ((wParam & 0xFFF0) == SC_KEYMENU && LOWORD(lParam) != VK_SPACE) return false;
                trackSystemMenu(top);
                return true;
            }
            return false;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (!onSystemMenuBox(top, lParam)) return false;
            trackSystemMenu(top);
            return true;
        case WM_SYSKEYDOWN: return wParam == VK_F4 && (lParam & (1L << 29)) && systemMenuItemGrayed(top, SC_CLOSE);
        default: return false;
    }
}

}  // namespace qms::win::user

using namespace qms::win::user;

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
    auto& s = store();
    // Must come before the lookup: a new window that reuses an old handle would otherwise inherit
    // the old window's menu and its greyed items.
    dropStale();
    if (!hasSystemMenu(hwnd)) return 0;
    auto it = s.byWindow.find(hwnd);
    if (revert) {
        if (it != s.byWindow.end()) {
            s.menus.erase(it->second);
            s.byWindow.erase(it);
        }
        qms::win::ctx().trace().printf("win", "GetSystemMenu %s revert", describe(hwnd).c_str());
        // After a revert the window has no copy of its own, so itemsOf() falls back to the
        // defaults and the next call without revert makes a new menu under a new handle.
        return 0;
    }
    if (it != s.byWindow.end()) return it->second;
    while (s.menus.count(s.next) || s.next == 0) s.next = HMENU(s.next + 1);
    HMENU h = s.next;
    s.next = HMENU(s.next + 1);
    s.menus[h] = Menu{hwnd, defaultItems()};
    s.byWindow[hwnd] = h;
    return h;
}

// Returns the item's previous greyed and disabled bits, 0 if it was enabled, or -1 when the menu
// or the item does not exist.
BOOL EnableMenuItem(HMENU menu, UINT id, UINT flags) {
    auto& s = store();
    auto it = s.menus.find(menu);
    if (it == s.menus.end()) return BOOL(-1);
    auto& items = it->second.items;
    Item* item = nullptr;
    if (flags & MF_BYPOSITION) {
        if (id < items.size()) item = &items[id];
    } else {
        for (Item& i : items)
            if (i.cmd && i.cmd == id) item = &i;
    }
    if (!item) return BOOL(-1);
    UINT old = item->flags & (MF_GRAYED | MF_DISABLED);
    // Both bits are replaced, not added to, so MF_ENABLED, which is 0, clears them; MF_BYPOSITION
    // is masked out and never stored.
    item->flags = flags & (MF_GRAYED | MF_DISABLED);
    qms::win::ctx().trace().printf("win", "EnableMenuItem %s 0x%04X flags 0x%04X", describe(it->second.owner).c_str(),
                                   id, item->flags);
    return BOOL(old);
}
