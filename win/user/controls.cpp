// SPDX-License-Identifier: GPL-3.0-or-later
// The controls of the dialog manager: buttons (push, default push, check
// box, group box) and static texts; the edit, combo box, scroll bar and icon
// static have files of their own.
#include "win/user/controls.h"

#include "win/user/control_procs.h"

#include <array>
#include <cstring>

#include "win/gdi/canvas.h"
#include "win/gdi/dc.h"
#include "win/gdi/look.h"
#include "win/gdi/text.h"
#include "win/kernel/cp932.h"
#include "win/kernel/kernel16.h"
#include "win/screen.h"
#include "win/user/dialog.h"
#include "win/user/user.h"

namespace qms::win::user {

namespace {

// Implements the window procedures of buttons and static texts and registers the control classes.
// Messages reach buttonProc, which looks up the button's type in a table for its painting, dialog
// code and check behaviour and hands input to small handlers. These share one ButtonData per
// window: a press sets pushed and tracking, mouse moves flip pushed, and a release over the button
// becomes kClickMessage, which toggles an automatic check box and then tells the parent
// BN_CLICKED. The mouse and key handlers change the pushed look through BM_SETSTATE, which also
// redraws. registerSystemClasses has to run before windows of these classes are created.
struct ButtonData {
    // The look on screen and the answer to BM_GETSTATE. During a mouse press it also records
    // whether the pointer is over the button.
    bool pushed = false;
    // True from a mouse press until its release or cancellation. It tells a press by mouse from
    // one by the space bar, which sets pushed alone.
    bool tracking = false;
    bool checked = false;
};

// The comparison ignores case, so "Button" and "BUTTON" match as well. A handle that find does not
// know gives false.
bool classIs(HWND h, const char* name) {
    Window* w = find(h);
    return w && w->cls && lstrcmpi(w->cls->name.c_str(), name) == 0;
}

DWORD kind(HWND h) { return get(h).style & BS_TYPEMASK; }

// The cast from Window::data is unchecked, so call this just for windows run by buttonProc;
// another control class keeps a different type there.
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
    paintControl(hwnd, [&](const gdi::Canvas& cv, gdi::Rect r) { gdi::drawPushButton(cv, r, *font, text, look); });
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
    paintControl(hwnd, [&](const gdi::Canvas& cv, gdi::Rect r) { gdi::drawCheckBox(cv, r, *font, text, look); });
}

void drawGroupBox(HWND hwnd) {
    auto font = controlFont(hwnd);
    if (!font) return;
    std::string text = get(hwnd).text;
    bool disabled = !IsWindowEnabled(hwnd);
    paintControl(hwnd, [&](const gdi::Canvas& cv, gdi::Rect r) { gdi::drawGroupBox(cv, r, *font, text, disabled); });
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

// What a button's type decides: how it paints, what it tells the dialog
// manager, whether it keeps a check mark. Types without a look of their own
// so far only show where they are.
struct ButtonType {
    void (*paint)(HWND);
    LRESULT dlgCode;
    bool checks = false;     // keeps a check mark (BM_SETCHECK, BM_GETCHECK)
    bool autoCheck = false;  // a click toggles the mark
    bool frameOnly = false;  // a group box: takes no input, clicks pass through it
};

const ButtonType& buttonType(HWND hwnd) {
    // Built once, on first use. The array has BS_TYPEMASK + 1 entries and kind masks with
    // BS_TYPEMASK, so the index cannot run past the end. The fill comes first so that types
    // without an entry below still have a paint function.
    static const auto table = [] {
        std::array<ButtonType, BS_TYPEMASK + 1> t;
        t.fill(ButtonType{drawPlainFrame, DLGC_BUTTON});
        t[BS_PUSHBUTTON] = {drawPushButton, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON};
        t[BS_DEFPUSHBUTTON] = {drawPushButton, DLGC_BUTTON | DLGC_DEFPUSHBUTTON};
        t[BS_CHECKBOX] = {drawCheckBox, DLGC_BUTTON, true};
        t[BS_AUTOCHECKBOX] = {drawCheckBox, DLGC_BUTTON, true, true};
        // Answering DLGC_STATIC keeps the dialog manager from treating a group box as a push
        // button, although it has the "button" class.
        t[BS_GROUPBOX] = {drawGroupBox, DLGC_STATIC, false, false, true};
        return t;
    }();
    return table[kind(hwnd)];
}

// A control's text changes: it is drawn again with the new one.
LRESULT setTextAndRepaint(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    DefWindowProc(hwnd, WM_SETTEXT, wParam, lParam);
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

void buttonSetState(HWND hwnd, bool pushed) { SendMessage(hwnd, BM_SETSTATE, pushed ? TRUE : FALSE, 0); }

// Losing the focus while pushed abandons the press without a click: with pushed cleared, the later
// mouse or space release finds nothing to finish.
LRESULT buttonFocusOrEnable(HWND hwnd, UINT msg) {
    InvalidateRect(hwnd, nullptr, FALSE);
    ButtonData& d = buttonData(hwnd);
    if (msg == WM_KILLFOCUS && d.pushed) {
        d.pushed = false;
        d.tracking = false;
        ReleaseCapture();
    }
    return 0;
}

// Swaps the type bits and leaves the other style bits alone. Since buttonType reads the style
// afresh, the paint function and dialog code change with it; this is how the dialog manager moves
// the default from one push button to another.
LRESULT buttonSetStyle(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    Window& w = get(hwnd);
    w.style = (w.style & ~DWORD(BS_TYPEMASK)) | (DWORD(wParam) & BS_TYPEMASK);
    if (lParam) InvalidateRect(hwnd, nullptr, FALSE);
    return 0;
}

// Any nonzero wParam counts as checked, so setting 2 reads back as 1. Types that keep no mark
// ignore the message.
LRESULT buttonSetCheck(HWND hwnd, WPARAM wParam) {
    if (buttonType(hwnd).checks) {
        buttonData(hwnd).checked = wParam != 0;
        InvalidateRect(hwnd, nullptr, FALSE);
    }
    return 0;
}

LRESULT buttonClick(HWND hwnd) {
    const ButtonType& t = buttonType(hwnd);
    if (t.frameOnly) return 0;
    // The mark is toggled before the parent hears of the click, so a BN_CLICKED handler that asks
    // for BM_GETCHECK gets the new value. A plain BS_CHECKBOX is left for the parent to toggle.
    if (t.autoCheck) SendMessage(hwnd, BM_SETCHECK, buttonData(hwnd).checked ? 0 : 1, 0);
    notifyParent(hwnd, BN_CLICKED);
    return 0;
}

LRESULT buttonPress(HWND hwnd) {
    if (buttonType(hwnd).frameOnly) return 0;
    // The focus moves before the capture is taken: a button losing the focus while pushed by the
    // space bar calls ReleaseCapture, which would otherwise drop the capture of this press. Within
    // a dialog the request goes through WM_NEXTDLGCTL, so that the default push button follows the
    // focus.
    if (HWND dlg = dialogOf(hwnd))
        SendMessage(dlg, WM_NEXTDLGCTL, hwnd, TRUE);
    else
        SetFocus(hwnd);
    SetCapture(hwnd);
    buttonData(hwnd).tracking = true;
    buttonSetState(hwnd, true);
    return 0;
}

// While the button is held it looks pushed only with the pointer over it.
LRESULT buttonMouseMove(HWND hwnd, LPARAM lParam) {
    if (!buttonData(hwnd).tracking) return 0;
    RECT r;
    GetClientRect(hwnd, &r);
    // With the capture held, the pointer may be left of or above the button. The casts to short
    // keep such coordinates negative: a low word of 0xFFFB is -5, not 65531.
    POINT p{INT(short(LOWORD(lParam))), INT(short(HIWORD(lParam)))};
    bool inside = PtInRect(&r, p);
    if (inside != buttonData(hwnd).pushed) buttonSetState(hwnd, inside);
    return 0;
}

LRESULT buttonRelease(HWND hwnd) {
    ButtonData& d = buttonData(hwnd);
    if (!d.tracking) return 0;
    // Read before buttonSetState clears it, since it decides whether the release counts as a
    // click.
    bool inside = d.pushed;
    d.tracking = false;
    ReleaseCapture();
    buttonSetState(hwnd, false);
    // The click goes last because the parent's handler may end the dialog or destroy the button;
    // nothing here touches the window afterwards.
    if (inside) SendMessage(hwnd, kClickMessage, 0, 0);
    return 0;
}

LRESULT buttonCancelMode(HWND hwnd) {
    if (buttonData(hwnd).tracking) {
        // Clearing tracking makes the later WM_LBUTTONUP a no-op, so a cancelled press does not
        // click.
        buttonData(hwnd).tracking = false;
        buttonSetState(hwnd, false);
    }
    return 0;
}

// Space pushes the button and clicks it when it comes up again.
LRESULT buttonKey(HWND hwnd, bool down, WPARAM wParam) {
    ButtonData& d = buttonData(hwnd);
    if (wParam != VK_SPACE) return 0;
    // The test of pushed absorbs the repeated WM_KEYDOWN messages of a held key. On the way up,
    // tracking must be false, so the space bar cannot finish a press that the mouse began.
    if (down && !buttonType(hwnd).frameOnly && !d.pushed) {
        buttonSetState(hwnd, true);
    } else if (!down && d.pushed && !d.tracking) {
        buttonSetState(hwnd, false);
        SendMessage(hwnd, kClickMessage, 0, 0);
    }
    return 0;
}

LRESULT buttonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_NCHITTEST:
            // Sends the hit on to what lies beneath, so controls inside the group box can be
            // clicked.
            if (buttonType(hwnd).frameOnly) return HTTRANSPARENT;
            return DefWindowProc(hwnd, msg, wParam, lParam);
        case WM_GETDLGCODE: return buttonType(hwnd).dlgCode;
        case WM_PAINT: buttonType(hwnd).paint(hwnd); return 0;
        // Reports the background as already erased, leaving the drawing to WM_PAINT.
        case WM_ERASEBKGND: return 1;
        case WM_CANCELMODE: return buttonCancelMode(hwnd);
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
        case WM_ENABLE: return buttonFocusOrEnable(hwnd, msg);
        case BM_SETSTYLE: return buttonSetStyle(hwnd, wParam, lParam);
        case BM_GETCHECK: return buttonType(hwnd).checks && buttonData(hwnd).checked ? 1 : 0;
        case BM_SETCHECK: return buttonSetCheck(hwnd, wParam);
        case BM_GETSTATE: return buttonData(hwnd).pushed ? BST_PUSHED : 0;
        case BM_SETSTATE:
            buttonData(hwnd).pushed = wParam != 0;
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case kClickMessage: return buttonClick(hwnd);
        case WM_LBUTTONDOWN:
        // With CS_DBLCLKS the second press of a quick pair arrives as a double click; handled as a
        // press, it makes two fast clicks count twice.
        case WM_LBUTTONDBLCLK: return buttonPress(hwnd);
        case WM_MOUSEMOVE: return buttonMouseMove(hwnd, lParam);
        case WM_LBUTTONUP: return buttonRelease(hwnd);
        case WM_KEYDOWN: return buttonKey(hwnd, true, wParam);
        case WM_KEYUP: return buttonKey(hwnd, false, wParam);
        case WM_SETTEXT: return setTextAndRepaint(hwnd, wParam, lParam);
        default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

LRESULT staticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Tested ahead of the switch, so an icon static gets its whole message stream, hit tests
    // included, from iconStaticProc.
    if ((get(hwnd).style & SS_TYPEMASK) == SS_ICON) return iconStaticProc(hwnd, msg, wParam, lParam);
    switch (msg) {
        case WM_GETDLGCODE: return DLGC_STATIC;
        case WM_NCHITTEST: return HTTRANSPARENT;  // clicks pass to the dialog
        case WM_PAINT: drawStatic(hwnd); return 0;
        case WM_ERASEBKGND: return 1;
        case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
        case WM_SETTEXT: return setTextAndRepaint(hwnd, wParam, lParam);
        default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

void registerLayerClass(const char* name, WNDPROC proc, UINT style, HBRUSH background) {
    WNDCLASS wc{};
    wc.style = style;
    wc.lpfnWndProc = proc;
    // Handle 1 is the system arrow. DefWindowProc sets the class cursor when the pointer is over
    // the client area.
    wc.hCursor = HCURSOR(1);
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    RegisterClass(&wc);  // a class already there stays as it is
}

bool isButton(HWND h) { return classIs(h, "button"); }
bool isGroupBox(HWND h) { return isButton(h) && kind(h) == BS_GROUPBOX; }
bool isStatic(HWND h) { return classIs(h, "static"); }

void registerControlClasses() {
    // CS_DBLCLKS goes with the WM_LBUTTONDBLCLK case in buttonProc. Text statics need no such
    // style, as they let hits pass through.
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

// DialogBox calls this each time; the flag, kept in the context's state, makes later calls return
// at once.
void registerSystemClasses() {
    auto& s = ctx().state<SystemClasses>();
    if (s.registered) return;
    s.registered = true;
    registerDialogClass();
    registerControlClasses();
}

}  // namespace qms::win::user
