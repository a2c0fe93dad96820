// SPDX-License-Identifier: GPL-3.0-or-later
// The window tree on the dump channel: for a script's `dump` line.
#include <string>

#include "win/kernel/cp932.h"
#include "win/kernel/kernel16.h"
#include "win/user/controls.h"
#include "win/user/dump.h"
#include "win/user/user.h"

namespace qms::win::user {

namespace {

// Writes the window tree as one trace line per window, parents before their children. The walk
// starts from the z-order at depth 1 and recurses, two spaces per level, so a top-level window is
// indented by two and its child by four. Button and combobox states are asked for with
// SendMessage, so a dump runs window procedures.
void dumpOne(HWND hwnd, int depth) {
    Window* w = find(hwnd);
    if (!w) return;
    auto& s = state();
    std::string line(size_t(depth) * 2, ' ');
    char buf[96];
    // The cast to short makes a 16-bit id signed: 0xFFFF prints as -1.
    snprintf(buf, sizeof buf, "%s id %d class %s", describe(hwnd).c_str(), int(short(w->id)),
             w->cls ? cp932::toUtf8(w->cls->name).c_str() : "?");
    line += buf;
    line += " text \"" + cp932::toUtf8(w->text) + "\"";
    if (isButton(hwnd)) {
        LRESULT code = SendMessage(hwnd, WM_GETDLGCODE, 0, 0);
        DWORD kind = w->style & BS_TYPEMASK;
        if (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX)
            line += SendMessage(hwnd, BM_GETCHECK, 0, 0) ? " checked" : " unchecked";
        if (code & DLGC_DEFPUSHBUTTON) line += " default";
    }
    if (w->cls && lstrcmpi(w->cls->name.c_str(), "combobox") == 0) {
        snprintf(buf, sizeof buf, " selection %d", int(short(SendMessage(hwnd, CB_GETCURSEL, 0, 0))));
        line += buf;
    }
    line += (w->style & WS_VISIBLE) ? " visible" : " hidden";
    line += (w->style & WS_DISABLED) ? " disabled" : " enabled";
    if (s.focus == hwnd) line += " focus";
    if (s.active == hwnd) line += " active";
    ctx().trace().write("dump", line);
    // Walks a copy, since the messages sent on the way may change the list; a handle that has gone
    // by then is skipped by find.
    for (HWND c : std::vector<HWND>(w->children)) dumpOne(c, depth + 1);
}

}  // namespace

void dumpWindowTree() {
    auto& s = state();
    ctx().trace().printf("dump", "windows: %zu top-level", s.zorder.size());
    for (HWND top : std::vector<HWND>(s.zorder)) dumpOne(top, 1);
}

}  // namespace qms::win::user
