// SPDX-License-Identifier: GPL-3.0-or-later
// Message boxes: a captioned pop-up with an optional icon, the wrapped text
// and an OK button, centred on the screen, run in a modal loop of its own
// that offers every message to the WH_MSGFILTER hooks as MSGF_MESSAGEBOX.
// An owner is disabled while the box is up. Enter, Esc, Space on the button,
// a click on it, or Close end the box with IDOK.
#include "win/gdi/icons.h"
#include "win/gdi/look.h"
#include "win/kernel/cp932.h"
#include "win/user/control_procs.h"
#include "win/user/controls.h"

namespace qms::win::user {

namespace {

const char* const kBoxClass = "#32770MessageBox";

struct BoxData {
    bool ended = false;
    INT result = IDOK;
    HWND button = 0;
};

BoxData* boxData(HWND h) {
    Window* w = find(h);
    return w ? static_cast<BoxData*>(w->data.get()) : nullptr;
}

void endBox(HWND h, INT result) {
    if (BoxData* d = boxData(h); d && !d->ended) {
        d->ended = true;
        d->result = result;
    }
}

LRESULT boxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (systemMenuDefault(hwnd, msg, wParam, lParam)) return 0;
    switch (msg) {
        case WM_COMMAND:
            if (wParam == IDOK || wParam == IDCANCEL) endBox(hwnd, IDOK);
            return 0;
        case WM_CLOSE: endBox(hwnd, IDOK); return 0;
        case WM_ACTIVATE:
            if (wParam != WA_INACTIVE)
                if (BoxData* d = boxData(hwnd); d && d->button) SetFocus(d->button);
            return 0;
        case WM_SETFOCUS:
            if (BoxData* d = boxData(hwnd); d && d->button) SetFocus(d->button);
            return 0;
        default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

void registerBoxClass() { registerLayerClass(kBoxClass, boxProc, CS_SAVEBITS, HBRUSH(GetStockObject(WHITE_BRUSH))); }

LPCSTR iconFor(UINT type) {
    switch (type & MB_ICONMASK) {
        case MB_ICONHAND: return IDI_HAND;
        case MB_ICONQUESTION: return IDI_QUESTION;
        case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
        case MB_ICONASTERISK: return IDI_ASTERISK;
        default: return nullptr;
    }
}

bool belongsTo(HWND h, HWND box) { return h == box || (find(h) && topLevelOf(h) == box); }

}  // namespace

}  // namespace qms::win::user

using namespace qms;
using namespace qms::win;
using namespace qms::win::user;

INT MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    auto& tr = ctx().trace();
    std::string body = text ? text : "";
    std::string title = caption ? caption : "";
    if (owner) owner = topLevelOf(owner);
    tr.printf("dialog", "MessageBox \"%s\" caption \"%s\" type 0x%04X owner %s",
              traceEscaped(cp932::toUtf8(body)).c_str(), traceEscaped(cp932::toUtf8(title)).c_str(), type,
              describe(owner).c_str());
    registerSystemClasses();
    registerBoxClass();
    auto font = gdi::systemFont();
    if (!font) {
        tr.printf("dialog", "MessageBox: no font, not shown");
        return 0;
    }
    LPCSTR iconName = iconFor(type);
    auto layout = gdi::layoutMessageBox(*font, body, iconName != nullptr, 1, title, GetSystemMetrics(SM_CXSCREEN));
    auto size = gdi::dialogWindowSize(layout.client, true);
    INT x = INT((GetSystemMetrics(SM_CXSCREEN) - size.cx) / 2);
    INT y = INT((GetSystemMetrics(SM_CYSCREEN) - size.cy) / 2);
    HINSTANCE inst = owner ? get(owner).instance : HINSTANCE(0);

    // A box without an owner stands above every window, top-most ones too, so
    // that it is seen even over the full-screen saver.
    DWORD exStyle = owner ? 0 : WS_EX_TOPMOST;
    HWND box = CreateWindowEx(exStyle, kBoxClass, title.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_DLGFRAME, x,
                              y, INT(size.cx), INT(size.cy), owner, 0, inst, nullptr);
    if (!box) return 0;
    auto data = std::make_shared<BoxData>();
    get(box).data = data;
    auto child = [&](const char* cls, const char* t, DWORD style, const gdi::Rect& r, INT id) {
        return CreateWindowEx(0, cls, t, style | WS_CHILD | WS_VISIBLE, INT(r.left), INT(r.top), INT(r.width()),
                              INT(r.height()), box, HMENU(WORD(id)), inst, nullptr);
    };
    if (iconName) {
        HWND icon = child("static", "", SS_ICON, layout.icon, -1);
        SendMessage(icon, STM_SETICON, LoadIcon(0, iconName), 0);
    }
    child("static", body.c_str(), SS_LEFT | SS_NOPREFIX, layout.text, -1);
    data->button = child("button", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, layout.buttons.at(0), IDOK);

    bool ownerDisabled = false;
    if (owner && IsWindow(owner)) ownerDisabled = !EnableWindow(owner, FALSE);
    ShowWindow(box, SW_SHOW);
    // A dialog box under the box cannot use the keyboard while the box's loop
    // runs, so the box takes the activation even from one that refuses to
    // give it up; it passes back when the box goes.
    if (HWND active = GetActiveWindow(); active != box && isModalDialogBox(active)) activateWindow(box, true);
    if (GetActiveWindow() == box && data->button) SetFocus(data->button);
    if (type & MB_ICONMASK) MessageBeep(type & MB_ICONMASK);

    runModalLoop(
        MSGF_MESSAGEBOX, [&] { return !find(box) || data->ended; },
        [&](MSG& m) {
            if (m.message != WM_KEYDOWN || !belongsTo(m.hwnd, box) ||
                (m.wParam != VK_RETURN && m.wParam != VK_ESCAPE))
                return false;
            endBox(box, IDOK);
            return true;
        });
    INT result = data->ended ? data->result : INT(IDOK);
    if (owner && IsWindow(owner) && ownerDisabled) EnableWindow(owner, TRUE);
    if (find(box)) DestroyWindow(box);
    tr.printf("dialog", "MessageBox result %d", result);
    return result;
}
