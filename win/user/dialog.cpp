// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog manager: templates, modal dialog boxes, default dialog
// processing, keyboard navigation (tab order, groups, Enter, Esc, mnemonics).
#include "win/user/dialog.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

#include "win/gdi/dc.h"
#include "win/gdi/font.h"
#include "win/gdi/text.h"
#include "win/kernel/cp932.h"
#include "win/user/control_procs.h"
#include "win/user/controls.h"
#include "win/user/user.h"

namespace qms::win::user {

namespace {

// Runs modal dialog boxes built from registered templates. DialogBox finds the template, creates
// the window and its controls, calls the dialog procedure with WM_INITDIALOG, disables the owner
// and runs a modal loop until EndDialog marks the dialog ended or its window is gone. The loop
// passes messages to IsDialogMessage, which handles navigation keys and mnemonics and delivers the
// rest; DefDlgProc asks the dialog procedure first and then supplies defaults. They share a
// DialogData attached to the window, and focus moves between controls go through focusControl to
// keep the default push button in step. Templates must be registered before DialogBox is called.
struct HeldTemplate {
    DialogTemplate t;
    std::vector<std::string> texts;  // CP932 copies the items point into
    std::string caption;
};

// A std::map keeps its elements in place when others are added, so the template reference
// DialogBox holds during its loop survives the registration of other ids.
struct TemplateStore {
    std::map<UINT, HeldTemplate> templates;
};

struct DialogData {
    DLGPROC proc = nullptr;
    bool ended = false;
    bool looping = false;    // DialogBox's modal loop runs for it
    HWND disabledOwner = 0;  // the owner DialogBox disabled, until it is enabled again
    INT result = 0;
    HWND savedFocus = 0;
    WORD defId = IDOK;
    POINT base{8, 16};                // dialog base units in pixels
    std::shared_ptr<gdi::Font> font;  // the font of the dialog and its controls
};

// Also null for a dialog window whose data is not attached yet. Messages sent while CreateWindowEx
// runs therefore skip the dialog procedure and get default handling.
DialogData* dialogData(HWND dlg) {
    Window* w = find(dlg);
    if (!w || !w->cls || w->cls->name != kDialogClass) return nullptr;
    return static_cast<DialogData*>(w->data.get());
}

// The field is cleared before the owner is enabled, so the second of the two calls, from EndDialog
// and then from DialogBox, does nothing.
void enableOwner(DialogData& d) {
    HWND owner = d.disabledOwner;
    d.disabledOwner = 0;
    if (owner && IsWindow(owner)) EnableWindow(owner, TRUE);
}

// Asks the control itself instead of checking its class, so check boxes and group boxes answer
// false.
bool isPushButton(HWND h) {
    LRESULT code = SendMessage(h, WM_GETDLGCODE, 0, 0);
    return code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON);
}

// Pixels of dialog units: a quarter of the base width, an eighth of the
// base height.
POINT dialogUnitsToPixels(POINT base, INT x, INT y) { return POINT{INT(x * base.x / 4), INT(y * base.y / 8)}; }

bool canTakeFocus(HWND h) { return IsWindowVisible(h) && IsWindowEnabled(h); }

// Moves the focus to a control and keeps the default push button right:
// a focused push button is the default; otherwise the dialog's own one is.
void focusControl(HWND dlg, HWND ctl) {
    DialogData* d = dialogData(dlg);
    if (!d || !ctl) return;
    HWND defBtn = GetDlgItem(dlg, INT(d->defId));
    bool toPush = isPushButton(ctl);
    for (HWND c : get(dlg).children) {
        if (!isPushButton(c)) continue;
        // With OK as the dialog's default, focusing Cancel makes Cancel the default and OK plain;
        // moving on to an edit control gives the default back to OK.
        bool shouldBeDefault = toPush ? c == ctl : c == defBtn;
        LRESULT code = SendMessage(c, WM_GETDLGCODE, 0, 0);
        bool isDefault = code & DLGC_DEFPUSHBUTTON;
        if (shouldBeDefault != isDefault)
            SendMessage(c, BM_SETSTYLE, WPARAM(shouldBeDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), TRUE);
    }
    SetFocus(ctl);
    // An end of -1 selects the whole text, so typing replaces what is in the field.
    if (SendMessage(ctl, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessage(ctl, EM_SETSEL, 0, MAKELPARAM(0, -1));
}

HWND firstTabStop(HWND dlg) {
    for (HWND c : get(dlg).children)
        if ((get(c).style & WS_TABSTOP) && canTakeFocus(c)) return c;
    return 0;
}

HWND mnemonicTarget(HWND dlg, uint8_t ch, HWND from) {
    auto& kids = get(dlg).children;
    if (kids.empty()) return 0;
    auto start = std::find(kids.begin(), kids.end(), from);
    size_t n = kids.size();
    // The search starts after the focused control and wraps, so a letter shared by several
    // controls steps through them. With 4 children and the focus at index 2 the order is 3, 0, 1,
    // 2; with no match for the focus it starts at 0.
    size_t i0 = start == kids.end() ? 0 : size_t(start - kids.begin()) + 1;
    for (size_t k = 0; k < n; ++k) {
        HWND c = kids[(i0 + k) % n];
        Window& w = get(c);
        // The class check is needed because the SS_NOPREFIX bit means something else in the styles
        // of other control classes.
        if (!IsWindowVisible(c) || (w.style & SS_NOPREFIX && isStatic(c))) continue;
        uint8_t m = gdi::mnemonicOf(w.text);
        if ((m != 0 && m == ch) || (w.kanaMnemonic != 0 && w.kanaMnemonic == ch)) return c;
    }
    return 0;
}

uint8_t upperChar(WPARAM c) { return qms::win::cp932::upperAscii(uint8_t(c)); }

// Keys for a password field reach it, and it does what they ask, untraced.
void deliver(LPMSG msg) {
    // The hush lasts until the function returns, so it covers both the translation and the
    // dispatch of the key.
    std::optional<Trace::Hush> hush;
    if (isPasswordFieldInput(*msg)) hush.emplace(ctx().trace());
    TranslateMessage(msg);
    DispatchMessage(msg);
}

}  // namespace

const char* const kDialogClass = "#32770";

void registerDialogClass() {
    WNDCLASS wc{};
    wc.style = CS_SAVEBITS | CS_DBLCLKS;
    wc.lpfnWndProc = DefDlgProc;
    wc.hCursor = HCURSOR(1);  // the arrow, as over every dialog
    wc.hbrBackground = HBRUSH(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kDialogClass;
    RegisterClass(&wc);
}

// Stores a copy of the template with its texts converted from UTF-8 to CP932. Registering an id
// again replaces the earlier one, so do not do that while a dialog made from it is running.
void registerDialogTemplate(UINT id, const DialogTemplate& t) {
    auto& store = ctx().state<TemplateStore>();
    HeldTemplate& held = store.templates[id];
    held.t = t;
    held.caption = cp932::fromUtf8(t.caption ? t.caption : "");
    held.texts.clear();
    held.texts.reserve(t.items.size());
    for (auto& item : t.items) held.texts.push_back(cp932::fromUtf8(item.text ? item.text : ""));
    // Pointers are taken only after the last text is in place, since a growing vector may move its
    // strings and leave earlier c_str() results dangling. For the same reason texts must not
    // change afterwards.
    for (size_t i = 0; i < held.t.items.size(); ++i) held.t.items[i].text = held.texts[i].c_str();
    held.t.caption = held.caption.c_str();
}

std::shared_ptr<gdi::Font> dialogFontOf(HWND dlg) {
    DialogData* d = dialogData(dlg);
    return d && d->font ? d->font : gdi::systemFont();
}

// A dialog counts as its own dialog. The walk climbs through parents and stops at the first window
// that is not a child, so it does not cross from a dialog to its owner.
HWND dialogOf(HWND control) {
    Window* w = find(control);
    while (w) {
        if (dialogData(w->hwnd)) return w->hwnd;
        if (!isChild(*w)) return 0;
        w = find(w->parent);
    }
    return 0;
}

bool isModalDialogBox(HWND hwnd) {
    DialogData* d = dialogData(hwnd);
    return d && d->looping && !d->ended;
}

void notifyParent(HWND control, WORD code) {
    Window* w = find(control);
    if (!w || !isChild(*w)) return;
    // The control's handle travels in the low word of lParam and the notification code in the high
    // word.
    SendMessage(w->parent, WM_COMMAND, w->id, MAKELPARAM(control, code));
}

}  // namespace qms::win::user

using namespace qms;
using namespace qms::win;
using namespace qms::win::user;

// Returns the value given to EndDialog, or -1 when the template is unknown, the procedure is null,
// the window cannot be made, or the window disappears without EndDialog.
INT DialogBox(HINSTANCE hInst, LPCSTR templateName, HWND owner, DLGPROC proc) {
    // The template is named by a number carried in the pointer itself, which is not dereferenced.
    UINT id = UINT(reinterpret_cast<uintptr_t>(templateName));
    auto& store = ctx().state<TemplateStore>();
    auto& tr = ctx().trace();
    auto it = store.templates.find(id);
    if (it == store.templates.end() || !proc) {
        tr.printf("dialog", "DialogBox %u: no such template", id);
        return -1;
    }
    const DialogTemplate& t = it->second.t;
    registerSystemClasses();
    // A child given as owner is replaced by its top-level window, so disabling it blocks the whole
    // window and not just one control.
    if (owner) owner = topLevelOf(owner);
    tr.printf("dialog", "DialogBox %u owner %s", id, describe(owner).c_str());

    auto data = std::make_shared<DialogData>();
    data->proc = proc;
    // DS_SETFONT names the dialog's font; without it the dialog uses the system font.
    auto font = (t.style & DS_SETFONT) ? gdi::dialogFont(t.pointSize) : gdi::systemFont();
    data->font = font;
    if (font) data->base = POINT{INT(font->baseUnits().cx), INT(font->baseUnits().cy)};

    // Position: dialog units from the owner's client origin (or the screen).
    POINT origin{0, 0};
    if (owner) ClientToScreen(owner, &origin);
    // The window stays hidden until its controls exist and WM_INITDIALOG has run; ShowWindow comes
    // later.
    DWORD style = t.style & ~DWORD(WS_VISIBLE);
    if (t.style & DS_MODALFRAME) style |= WS_DLGFRAME;
    // Computed after the dialog frame is added to the style, because the template gives the size
    // of the client area and the insets are added around it.
    RECT in = frameInsets(style, 0);
    // With the preset base of 8 by 16, 50 by 14 units give 50 * 8 / 4 = 100 by 14 * 16 / 8 = 28
    // pixels. The division drops fractions.
    POINT pos = dialogUnitsToPixels(data->base, t.x, t.y);
    POINT size = dialogUnitsToPixels(data->base, t.cx, t.cy);

    HWND dlg = CreateWindowEx(0, kDialogClass, t.caption, style, INT(origin.x + pos.x), INT(origin.y + pos.y),
                              INT(size.x + in.left + in.right), INT(size.y + in.top + in.bottom), owner, 0, hInst,
                              nullptr);
    if (!dlg) {
        tr.printf("dialog", "DialogBox %u: the window cannot be made", id);
        return -1;
    }
    get(dlg).data = data;

    // The data must already be attached here, since dialogOf, and through it the controls' font,
    // recognises a dialog by its data.
    for (const DialogItem& item : t.items) {
        POINT at = dialogUnitsToPixels(data->base, item.x, item.y);
        POINT extent = dialogUnitsToPixels(data->base, item.cx, item.cy);
        HWND c = CreateWindowEx(0, item.className, item.text, item.style | WS_CHILD | WS_VISIBLE, at.x, at.y,
                                extent.x, extent.y, dlg, HMENU(WORD(item.id)), hInst, nullptr);
        if (c && (t.style & DS_SETFONT)) SendMessage(c, WM_SETFONT, 1, TRUE);
        if (c && item.kanaMnemonic) {
            std::string kana = cp932::fromUtf8(item.kanaMnemonic);
            // Kept only if it is a single CP932 byte, as mnemonicTarget compares bytes. A
            // half-width kana fits; a full-width one takes two bytes and is ignored.
            if (kana.size() == 1) get(c).kanaMnemonic = uint8_t(kana[0]);
        }
    }

    HWND first = firstTabStop(dlg);
    // The procedure is called directly and may destroy the dialog, hence the IsWindow check. TRUE
    // asks for the focus on the first tab stop; FALSE means the procedure's own choice of focus is
    // kept.
    if (proc(dlg, WM_INITDIALOG, first, 0) && first && IsWindow(dlg)) {
        data->savedFocus = first;
        // If the dialog is not active yet, savedFocus is enough: WM_ACTIVATE takes the focus from
        // there.
        if (GetActiveWindow() == dlg) focusControl(dlg, first);
    } else if (IsWindow(dlg) && GetFocus() && topLevelOf(GetFocus()) == dlg) {
        data->savedFocus = GetFocus();
    }

    // EnableWindow returns nonzero if the window was already disabled. Such an owner is not
    // recorded, so closing this dialog does not enable a window that something else had disabled.
    if (!data->ended && owner && IsWindow(owner) && !EnableWindow(owner, FALSE)) data->disabledOwner = owner;
    // A modal dialog box is shown whether or not its template says WS_VISIBLE.
    if (IsWindow(dlg) && !data->ended) ShowWindow(dlg, SW_SHOW);

    data->looping = true;
    runModalLoop(
        MSGF_DIALOGBOX, [&] { return !IsWindow(dlg) || data->ended; },
        [&](MSG& m) { return IsDialogMessage(dlg, &m) != 0; });
    data->looping = false;
    INT result = data->ended ? data->result : INT(-1);
    // The owner is enabled before the dialog is destroyed, so that it can take the activation
    // back. After EndDialog this has already happened.
    enableOwner(*data);
    if (IsWindow(dlg)) DestroyWindow(dlg);
    tr.printf("dialog", "DialogBox %u result %d", id, result);
    return result;
}

// As in Windows, the dialog goes at once: its owner is enabled again and the
// dialog hidden (the activation passes on), and its modal loop ends as soon
// as it runs again, even when a nested loop (a message box) is still up.
BOOL EndDialog(HWND dlg, INT result) {
    DialogData* d = dialogData(dlg);
    if (!d) return FALSE;
    // Enabling the owner and hiding the dialog can run other procedures that destroy this window;
    // holding the data keeps d valid until the end.
    std::shared_ptr<void> hold = get(dlg).data;
    d->ended = true;
    d->result = result;
    ctx().trace().printf("dialog", "EndDialog %s %d", describe(dlg).c_str(), result);
    enableOwner(*d);
    if (IsWindow(dlg)) ShowWindow(dlg, SW_HIDE);
    return TRUE;
}

LRESULT DefDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    DialogData* d = dialogData(dlg);
    if (d && d->proc) {
        // Keep the data alive while the procedure runs (it may end the dialog).
        std::shared_ptr<void> hold = get(dlg).data;
        BOOL handled = d->proc(dlg, msg, wParam, lParam);
        if (!IsWindow(dlg)) return handled;
        if (handled) return msg == WM_INITDIALOG || msg == WM_CTLCOLOR ? handled : 0;
    }
    if (!find(dlg)) return 0;
    if (systemMenuDefault(dlg, msg, wParam, lParam)) return 0;
    switch (msg) {
        case WM_ERASEBKGND: {
            RECT r;
            GetClientRect(dlg, &r);
            FillRect(HDC(wParam), &r, HBRUSH(GetStockObject(WHITE_BRUSH)));
            return 1;
        }
        case WM_CLOSE: {
            HWND cancel = GetDlgItem(dlg, IDCANCEL);
            if (!cancel || IsWindowEnabled(cancel)) PostMessage(dlg, WM_COMMAND, IDCANCEL, MAKELPARAM(cancel, 0));
            return 0;
        }
        case WM_NEXTDLGCTL: {
            HWND target;
            if (LOWORD(lParam))
                target = HWND(wParam);
            else
                target = GetNextDlgTabItem(dlg, GetFocus(), wParam ? TRUE : FALSE);
            if (target) focusControl(dlg, target);
            return 0;
        }
        case DM_SETDEFID: {
            if (!d) return 0;
            HWND old = GetDlgItem(dlg, INT(d->defId));
            d->defId = wParam;
            HWND now = GetDlgItem(dlg, INT(wParam));
            HWND f = GetFocus();
            // The look follows unless a focused push button holds the default.
            if (!(f && isPushButton(f) && dialogOf(f) == dlg)) {
                if (old && old != now && isPushButton(old)) SendMessage(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
                if (now && isPushButton(now)) SendMessage(now, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
            }
            return TRUE;
        }
        case DM_GETDEFID: return d ? MAKELONG(d->defId, DC_HASDEFID) : 0;
        case WM_ACTIVATE:
            if (!d) break;
            if (wParam == WA_INACTIVE) {
                HWND f = GetFocus();
                if (f && topLevelOf(f) == dlg) d->savedFocus = f;
            } else {
                HWND f = d->savedFocus && IsWindow(d->savedFocus) && canTakeFocus(d->savedFocus) ? d->savedFocus
                                                                                                 : firstTabStop(dlg);
                if (f)
                    focusControl(dlg, f);
                else
                    SetFocus(dlg);
            }
            return 0;
        case WM_SETFOCUS:
            if (d && d->savedFocus && IsWindow(d->savedFocus) && canTakeFocus(d->savedFocus))
                focusControl(dlg, d->savedFocus);
            return 0;
        default: break;
    }
    return DefWindowProc(dlg, msg, wParam, lParam);
}

HWND GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous) {
    Window* d = find(dlg);
    if (!d || d->children.empty()) return 0;
    auto& kids = d->children;
    size_t n = kids.size();
    auto it = std::find(kids.begin(), kids.end(), ctl);
    // An unknown control starts the search just outside the list: forward from n - 1, so the first
    // candidate is 0, and backward from 0, so the first is n - 1.
    size_t at = it == kids.end() ? (previous ? 0 : n - 1) : size_t(it - kids.begin());
    for (size_t k = 1; k <= n; ++k) {
        // Adding n keeps the unsigned index from going below zero: at 0 of 5 children, one step
        // back is (0 + 5 - 1) % 5 = 4. At k = n the search is back at its start.
        size_t i = previous ? (at + n - k) % n : (at + k) % n;
        HWND c = kids[i];
        if ((get(c).style & WS_TABSTOP) && canTakeFocus(c)) return c;
    }
    return ctl;
}

HWND GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL previous) {
    Window* d = find(dlg);
    if (!d) return 0;
    auto& kids = d->children;
    auto it = std::find(kids.begin(), kids.end(), ctl);
    if (it == kids.end()) return 0;
    size_t at = size_t(it - kids.begin());
    // The group: from the last WS_GROUP control at or before ctl up to the next WS_GROUP.
    size_t start = at;
    while (start > 0 && !(get(kids[start]).style & WS_GROUP)) --start;
    // Starts after ctl, so that its own WS_GROUP does not end the group. With WS_GROUP on children
    // 2 and 5 and ctl at 3, the group is 2 to 4: the next item is 4, then it wraps to 2.
    size_t end = at + 1;
    while (end < kids.size() && !(get(kids[end]).style & WS_GROUP)) ++end;
    size_t n = end - start;
    for (size_t k = 1; k <= n; ++k) {
        size_t i = start + (previous ? (at - start + n - k) % n : (at - start + k) % n);
        if (canTakeFocus(kids[i]) && !isStatic(kids[i])) return kids[i];
    }
    return ctl;
}

namespace {

// The dialog manager's keys: Tab and Shift+Tab, the arrows within a group,
// Enter for the default push button, Esc for IDCANCEL; false for a key the
// focused control wants or that the manager leaves to it.
bool dialogKey(HWND dlg, const MSG& msg, HWND focus, LRESULT code) {
    switch (msg.wParam) {
        case VK_TAB:
            if (code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) return false;
            // GetKeyState is negative while the key is down, so Shift reverses the direction. The
            // key counts as taken even if no control can receive the focus.
            if (HWND next = GetNextDlgTabItem(dlg, focus, GetKeyState(VK_SHIFT) < 0)) focusControl(dlg, next);
            return true;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
            if (code & (DLGC_WANTARROWS | DLGC_WANTALLKEYS)) return false;
            if (focus) {
                bool back = msg.wParam == VK_LEFT || msg.wParam == VK_UP;
                HWND next = GetNextDlgGroupItem(dlg, focus, back ? TRUE : FALSE);
                // If the group offers no other control, focusControl is skipped, so the present
                // one is not focused and selected anew.
                if (next && next != focus) focusControl(dlg, next);
            }
            return true;
        case VK_RETURN: {
            // A focused default push button answers Enter itself; otherwise the id from
            // DM_GETDEFID does. The command goes straight to the dialog, even when no control has
            // that id.
            if (code & DLGC_WANTALLKEYS) return false;
            WORD id;
            if (focus && (code & DLGC_DEFPUSHBUTTON))
                id = WORD(GetDlgCtrlID(focus));
            else
                id = LOWORD(SendMessage(dlg, DM_GETDEFID, 0, 0));
            HWND btn = GetDlgItem(dlg, INT(id));
            if (btn && !IsWindowEnabled(btn)) {
                MessageBeep(0);
                return true;
            }
            SendMessage(dlg, WM_COMMAND, id, MAKELPARAM(btn, BN_CLICKED));
            return true;
        }
        case VK_ESCAPE: {
            if (code & DLGC_WANTALLKEYS) return false;
            HWND cancel = GetDlgItem(dlg, IDCANCEL);
            // A disabled Cancel button swallows Esc silently, whereas Enter on a disabled button
            // beeps.
            if (cancel && !IsWindowEnabled(cancel)) return true;
            SendMessage(dlg, WM_COMMAND, IDCANCEL, MAKELPARAM(cancel, BN_CLICKED));
            return true;
        }
        default: return false;
    }
}

// A mnemonic, typed alone or with Alt: a label gives the focus to the
// control after it, a button is clicked. A plain character that no control
// takes is swallowed; false leaves the message to go on.
bool dialogMnemonic(HWND dlg, const MSG& msg, HWND focus) {
    uint8_t ch = upperChar(msg.wParam);
    if (msg.message == WM_SYSCHAR && ch == ' ') return false;  // the system menu
    HWND target = mnemonicTarget(dlg, ch, focus);
    // An unmatched Alt character goes on to default handling, which beeps.
    if (!target) return msg.message == WM_CHAR;
    if (isStatic(target) || isGroupBox(target)) {
        // Labels and group boxes cannot act on a mnemonic themselves, so the focus goes to the
        // next tab stop after them in child order.
        HWND next = GetNextDlgTabItem(dlg, target, FALSE);
        if (next) focusControl(dlg, next);
    } else if (canTakeFocus(target)) {
        // The focus moves before the click, so the parent's handler already sees the button
        // focused. A disabled or hidden target does nothing, but the character is still taken.
        focusControl(dlg, target);
        if (isPushButton(target) || isButton(target)) SendMessage(target, kClickMessage, 0, 0);
    }
    return true;
}

}  // namespace

// TRUE means the message is finished, whether the dialog manager used it or deliver dispatched it,
// so the caller must not dispatch it again.
BOOL IsDialogMessage(HWND dlg, LPMSG msg) {
    if (!msg || !find(dlg)) return FALSE;
    if (msg->hwnd != dlg && dialogOf(msg->hwnd) != dlg) return FALSE;
    HWND focus = GetFocus();
    LRESULT code = 0;
    if (focus) {
        std::optional<Trace::Hush> hush;  // a password field's keys go untraced
        if (isPasswordFieldInput(*msg)) hush.emplace(ctx().trace());
        // The focused control says which keys it wants for itself; dialogKey and the WM_CHAR case
        // below respect that answer.
        code = SendMessage(focus, WM_GETDLGCODE, msg->wParam, PtrToLParam(msg));
    }
    bool taken = false;
    switch (msg->message) {
        case WM_KEYDOWN: taken = dialogKey(dlg, *msg, focus, code); break;
        case WM_SYSKEYDOWN:
            // Alt+F4 is the system menu's Close: greyed, it does nothing.
            taken = msg->wParam == VK_F4 && (msg->lParam & (1L << 29)) && systemMenuItemGrayed(dlg, SC_CLOSE);
            break;
        case WM_CHAR:
            // Leaves taken false, so a control that wants characters gets them before mnemonics
            // are tried.
            if (code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) break;
            [[fallthrough]];
        case WM_SYSCHAR: taken = dialogMnemonic(dlg, *msg, focus); break;
        default: break;
    }
    if (!taken) deliver(msg);
    return TRUE;
}

// Returns 0 for a missing control, which a caller cannot tell from a control that answered 0.
LONG SendDlgItemMessage(HWND dlg, INT id, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND c = GetDlgItem(dlg, id);
    return c ? SendMessage(c, msg, wParam, lParam) : 0;
}

INT GetDlgItemText(HWND dlg, INT id, LPSTR buffer, INT max) {
    HWND c = GetDlgItem(dlg, id);
    if (!c) {
        // A missing control leaves an empty string, so the caller does not read stale buffer
        // contents.
        if (buffer && max > 0) buffer[0] = 0;
        return 0;
    }
    return GetWindowText(c, buffer, max);
}

// Sets the mark without a BN_CLICKED to the parent. The result is TRUE even when no such control
// exists.
BOOL CheckDlgButton(HWND dlg, INT id, UINT check) {
    SendDlgItemMessage(dlg, id, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dlg, INT id) { return UINT(SendDlgItemMessage(dlg, id, BM_GETCHECK, 0, 0)); }
