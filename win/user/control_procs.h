// SPDX-License-Identifier: GPL-3.0-or-later
// The controls beyond buttons and texts (edit, combo box, scroll bar, icon
// static), the system menu, and what they share: the font a control draws
// with and painting its client area through its DC's clip.
#pragma once
#include <memory>
#include <string>

#include "win/gdi/canvas.h"
#include "win/gdi/dc.h"
#include "win/gdi/font.h"
#include "win/gdi/text.h"
#include "win/screen.h"
#include "win/user/dialog.h"
#include "win/user/user.h"

namespace qms::win::user {

LRESULT editProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT comboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT scrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The "static" class hands SS_ICON statics to this procedure.
LRESULT iconStaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// True for an edit control with ES_PASSWORD: its keys and text are never traced.
bool isPasswordField(HWND hwnd);
// True for a key, a character or a paint of a password field: what follows
// from one goes untraced (under a Trace::Hush), since the number of lines
// would count the keys typed.
bool isPasswordFieldInput(const MSG& msg);

// ---- The system menu (sysmenu.cpp) ----------------------------------------------
// Whether `cmd` (SC_CLOSE, ...) is greyed or disabled in the window's system
// menu; false for a window without one.
bool systemMenuItemGrayed(HWND top, UINT cmd);
// True when a client-coordinate point of a top-level window lies on its
// system-menu box.
bool onSystemMenuBox(HWND top, LPARAM clientPoint);
// Runs the system menu of a top-level window as a modal menu (MSGF_MENU);
// the chosen command is posted as WM_SYSCOMMAND.
void trackSystemMenu(HWND top);
// Default handling of the system menu's keys and clicks for a top-level
// window (Alt+Space, SC_KEYMENU, a click on the box, Alt+F4 checking Close);
// true when the message was taken.
bool systemMenuDefault(HWND top, UINT msg, WPARAM wParam, LPARAM lParam);

// Registers one of the layer's own classes (with the arrow cursor); a second
// call for the same name changes nothing.
void registerLayerClass(const char* name, WNDPROC proc, UINT style, HBRUSH background = 0);

// ---- Shared painting ---------------------------------------------------------------
inline std::shared_ptr<gdi::Font> controlFont(HWND hwnd) {
    HWND dlg = dialogOf(hwnd);
    return dlg ? dialogFontOf(dlg) : gdi::systemFont();
}

// Calls draw(canvas, clientBoxOnScreen) for each visible piece of the client area.
template <class F>
void paintControl(HWND hwnd, F&& draw) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (auto* dc = gdi::findDc(hdc)) {
        auto& fb = ctx().host().framebuffer();
        RECT c = clientRectScreen(get(hwnd));
        gdi::Rect box{c.left, c.top, c.right, c.bottom};
        for (const RECT& r : dc->clip) draw(gdi::Canvas(fb, gdi::Rect{r.left, r.top, r.right, r.bottom}), box);
    }
    EndPaint(hwnd, &ps);
    invalidateScreen();
}

// Overwrites a buffer that held a password before it is released.
// The whole buffer is zeroed, its spare capacity included.
inline void wipe(std::string& s) {
    s.resize(s.capacity());
    volatile char* p = s.data();
    for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
    s.clear();
}

// The data a control keeps in Window::data, made on first use.
template <class T>
T& controlData(HWND hwnd) {
    Window& w = get(hwnd);
    if (!w.data) w.data = std::make_shared<T>();
    return *static_cast<T*>(w.data.get());
}

}  // namespace qms::win::user
