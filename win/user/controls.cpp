// The controls of the dialog manager: buttons (push, default push, check
// box, group box) and static texts; the edit, combo box, scroll bar and icon
// static have files of their own.
#include "win/user/controls.h"

#include "win/user/control_procs.h"

#include <cstring>

#include "win/gdi/canvas.h"
#include "win/gdi/dc.h"
#include "win/gdi/look.h"
#include "win/gdi/text.h"
#include "win/kernel/cp932.h"
#include "win/screen.h"
#include "win/user/dialog.h"
#include "win/user/user.h"

namespace qms::win::user {

namespace {

struct ButtonData {
    bool pushed = false;
    bool tracking = false;
    bool checked = false;
};

bool classIs(HWND h, const char* name) {
    Window* w = find(h);
    return w && w->cls && lstrcmpi(w->cls->name.c_str(), name) == 0;
}

DWORD kind(HWND h) { return get(h).style & BS_TYPEMASK; }

ButtonData& buttonData(HWND h) {
    Window& w = get(h);
    if (!w.data) w.data = std::make_shared<ButtonData>();
    return *static_cast<ButtonData*>(w.data.get());
}

void drawPushButton(HWND hwnd) {
    Window& w = get(hwnd);
    gdi::ButtonLook look;
    look.isDefault = kind(hwnd) == BS_DEFPUSHBUTTON;
    look.pressed = buttonData(hwnd).pushed;
    look.focused = state().focus == hwnd;
    look.disabled = !IsWindowEnabled(hwnd);
    auto font = controlFont(hwnd);
    if (!font) return;
    std::string text = w.text;
    paintControl(hwnd, [&](const gdi::Canvas& cv, gdi::Rect r) {
        gdi::drawPushButton(cv, r, *font, text, look);
    });
}

void drawCheckBox(HWND hwnd) {
    gdi::CheckLook look;
    look.checked = buttonData(hwnd).checked;
    look.pressed = buttonData(hwnd).pushed;
    look.focused = state().focus == hwnd;
    look.disabled = !IsWindowEnabled(hwnd);
    auto font = controlFont(hwnd);
    if (!font) return;
    std::string text = get(hwnd).text;
    paintControl(hwnd, [&](const gdi::Canvas& cv, gdi::Rect r) {
        gdi::drawCheckBox(cv, r, *font, text, look);
    });
}

void drawGroupBox(HWND hwnd) {
    auto font = controlFont(hwnd);
    if (!font) return;
    std::string text = get(hwnd).text;
    bool disabled = !IsWindowEnabled(hwnd);
    paintControl(hwnd, [&](const gdi::Canvas& cv, gdi::Rect r) {
        gdi::drawGroupBox(cv, r, *font, text, disabled);
    });
}

void drawStatic(HWND hwnd) {
    auto font = controlFont(hwnd);
    if (!font) return;
    Window& w = get(hwnd);
    std::string text = w.text;
    bool disabled = !IsWindowEnabled(hwnd);
    bool prefix = !(w.style & SS_NOPREFIX);
    paintControl(hwnd, [&](const gdi::Canvas& cv, gdi::Rect r) {
        gdi::drawStaticText(cv, r, *font, text, disabled, gdi::color::Window, prefix);
    });
}

// Controls that so far only show where they are.
void drawPlainFrame(HWND hwnd) {
    paintControl(hwnd, [&](const gdi::Canvas& cv, gdi::Rect r) {
        cv.fill(r, gdi::color::Window);
        cv.frame(r, gdi::color::WindowFrame);
    });
}

LRESULT buttonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    DWORD k = kind(hwnd);
    bool push = k == BS_PUSHBUTTON || k == BS_DEFPUSHBUTTON;
    bool check = k == BS_CHECKBOX || k == BS_AUTOCHECKBOX;
    switch (msg) {
        case WM_NCHITTEST:
            // A group box is a frame around other controls: clicks pass through it.
            if (k == BS_GROUPBOX) return HTTRANSPARENT;
            return DefWindowProc(hwnd, msg, wParam, lParam);
        case WM_GETDLGCODE:
            if (k == BS_GROUPBOX) return DLGC_STATIC;
            if (push) return DLGC_BUTTON | (k == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
            return DLGC_BUTTON;
        case WM_PAINT:
            if (push)
                drawPushButton(hwnd);
            else if (k == BS_GROUPBOX)
                drawGroupBox(hwnd);
            else if (check)
                drawCheckBox(hwnd);
            else
                drawPlainFrame(hwnd);
            return 0;
        case WM_ERASEBKGND: return 1;
        case WM_CANCELMODE:
            if (buttonData(hwnd).tracking) {
                buttonData(hwnd).tracking = false;
                SendMessage(hwnd, BM_SETSTATE, FALSE, 0);
            }
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
        case WM_ENABLE:
            InvalidateRect(hwnd, nullptr, FALSE);
            if (msg == WM_KILLFOCUS && buttonData(hwnd).pushed) {
                buttonData(hwnd).pushed = false;
                buttonData(hwnd).tracking = false;
                ReleaseCapture();
            }
            return 0;
        case BM_SETSTYLE: {
            Window& w = get(hwnd);
            w.style = (w.style & ~DWORD(BS_TYPEMASK)) | (DWORD(wParam) & BS_TYPEMASK);
            if (lParam) InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        }
        case BM_GETCHECK: return check && buttonData(hwnd).checked ? 1 : 0;
        case BM_SETCHECK:
            if (check) {
                buttonData(hwnd).checked = wParam != 0;
                InvalidateRect(hwnd, nullptr, FALSE);
            }
            return 0;
        case BM_GETSTATE: return buttonData(hwnd).pushed ? BST_PUSHED : 0;
        case BM_SETSTATE:
            buttonData(hwnd).pushed = wParam != 0;
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case kClickMessage:
            if (k == BS_GROUPBOX) return 0;
            if (k == BS_AUTOCHECKBOX) SendMessage(hwnd, BM_SETCHECK, buttonData(hwnd).checked ? 0 : 1, 0);
            notifyParent(hwnd, BN_CLICKED);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (k == BS_GROUPBOX) return 0;
            if (HWND dlg = dialogOf(hwnd))
                SendMessage(dlg, WM_NEXTDLGCTL, hwnd, TRUE);
            else
                SetFocus(hwnd);
            SetCapture(hwnd);
            buttonData(hwnd).tracking = true;
            SendMessage(hwnd, BM_SETSTATE, TRUE, 0);
            return 0;
        case WM_MOUSEMOVE:
            if (buttonData(hwnd).tracking) {
                RECT r;
                GetClientRect(hwnd, &r);
                POINT p{INT(short(LOWORD(lParam))), INT(short(HIWORD(lParam)))};
                bool inside = PtInRect(&r, p);
                if (inside != buttonData(hwnd).pushed) SendMessage(hwnd, BM_SETSTATE, inside ? TRUE : FALSE, 0);
            }
            return 0;
        case WM_LBUTTONUP:
            if (buttonData(hwnd).tracking) {
                bool inside = buttonData(hwnd).pushed;
                buttonData(hwnd).tracking = false;
                ReleaseCapture();
                SendMessage(hwnd, BM_SETSTATE, FALSE, 0);
                if (inside) SendMessage(hwnd, kClickMessage, 0, 0);
            }
            return 0;
        case WM_KEYDOWN:
            if (wParam == VK_SPACE && k != BS_GROUPBOX && !buttonData(hwnd).pushed) SendMessage(hwnd, BM_SETSTATE, TRUE, 0);
            return 0;
        case WM_KEYUP:
            if (wParam == VK_SPACE && buttonData(hwnd).pushed && !buttonData(hwnd).tracking) {
                SendMessage(hwnd, BM_SETSTATE, FALSE, 0);
                SendMessage(hwnd, kClickMessage, 0, 0);
            }
            return 0;
        case WM_SETTEXT:
            DefWindowProc(hwnd, msg, wParam, lParam);
            InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

LRESULT staticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if ((get(hwnd).style & SS_TYPEMASK) == SS_ICON) return iconStaticProc(hwnd, msg, wParam, lParam);
    switch (msg) {
        case WM_GETDLGCODE: return DLGC_STATIC;
        case WM_NCHITTEST: return HTTRANSPARENT;  // clicks pass to the dialog
        case WM_PAINT: drawStatic(hwnd); return 0;
        case WM_ERASEBKGND: return 1;
        case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
        case WM_SETTEXT:
            DefWindowProc(hwnd, msg, wParam, lParam);
            InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}


}  // namespace

void registerLayerClass(const char* name, WNDPROC proc, UINT style, HBRUSH background) {
    WNDCLASS wc{};
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.hCursor = HCURSOR(1);
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    RegisterClass(&wc);  // a class already there stays as it is
}

bool isButton(HWND h) { return classIs(h, "button"); }
bool isGroupBox(HWND h) { return isButton(h) && kind(h) == BS_GROUPBOX; }
bool isStatic(HWND h) { return classIs(h, "static"); }

void registerControlClasses() {
    registerLayerClass("button", buttonProc, CS_DBLCLKS);
    registerLayerClass("static", staticProc, 0);
    registerLayerClass("edit", editProc, CS_DBLCLKS);
    registerLayerClass("combobox", comboBoxProc, CS_DBLCLKS);
    registerLayerClass("scrollbar", scrollBarProc, CS_DBLCLKS);
}

namespace {
struct SystemClasses {
    bool registered = false;
};
}  // namespace

void registerSystemClasses() {
    auto& s = ctx().state<SystemClasses>();
    if (s.registered) return;
    s.registered = true;
    registerDialogClass();
    registerControlClasses();
}

}  // namespace qms::win::user
