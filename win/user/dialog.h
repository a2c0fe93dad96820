// SPDX-License-Identifier: GPL-3.0-or-later
// Dialog templates as data, and what the dialog manager shares with the
// controls it hosts.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "win/gdi/font.h"
#include "win/user/user16.h"

namespace qms::win::user {

// One control of a template; positions and sizes in dialog units, texts in
// UTF-8 in the source (held as CP932 once registered).
struct DialogItem {
    INT id;
    const char* className;
    DWORD style;  // WS_CHILD | WS_VISIBLE are implied
    INT x, y, cx, cy;
    const char* text;
    // A second mnemonic beside the label's own: a half-width kana (UTF-8
    // here), for the kana keyboard mode.
    const char* kanaMnemonic = nullptr;
};

struct DialogTemplate {
    DWORD style;
    INT x, y, cx, cy;
    const char* caption;
    const char* fontName;  // with DS_SETFONT
    INT pointSize;
    std::vector<DialogItem> items;
};

void registerDialogTemplate(UINT id, const DialogTemplate& t);

// The font a dialog and its controls draw with.
std::shared_ptr<gdi::Font> dialogFontOf(HWND dlg);

// The dialog window that hosts a control (0 when it is not in a dialog).
HWND dialogOf(HWND control);
// True for a dialog box whose modal loop runs and that has not ended.
bool isModalDialogBox(HWND hwnd);
// The control classes tell the manager about a push button's click.
void notifyParent(HWND control, WORD code);

}  // namespace qms::win::user
