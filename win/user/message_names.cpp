// SPDX-License-Identifier: GPL-3.0-or-later
// The names of messages: those the msg channel writes, and the messages a
// program registers by name.
#include <cstdio>
#include <unordered_map>

#include "win/kernel/cp932.h"
#include "win/user/user.h"

using namespace qms;
using namespace qms::win;
using namespace qms::win::user;

namespace qms::win::user {

std::string messageName(UINT msg) {
    static const std::unordered_map<UINT, const char*> names = {{WM_NULL, "WM_NULL"},
                                                                {WM_CREATE, "WM_CREATE"},
                                                                {WM_DESTROY, "WM_DESTROY"},
                                                                {WM_MOVE, "WM_MOVE"},
                                                                {WM_SIZE, "WM_SIZE"},
                                                                {WM_ACTIVATE, "WM_ACTIVATE"},
                                                                {WM_SETFOCUS, "WM_SETFOCUS"},
                                                                {WM_KILLFOCUS, "WM_KILLFOCUS"},
                                                                {WM_ENABLE, "WM_ENABLE"},
                                                                {WM_SETTEXT, "WM_SETTEXT"},
                                                                {WM_GETTEXT, "WM_GETTEXT"},
                                                                {WM_GETTEXTLENGTH, "WM_GETTEXTLENGTH"},
                                                                {WM_PAINT, "WM_PAINT"},
                                                                {WM_CLOSE, "WM_CLOSE"},
                                                                {WM_QUIT, "WM_QUIT"},
                                                                {WM_ERASEBKGND, "WM_ERASEBKGND"},
                                                                {WM_SHOWWINDOW, "WM_SHOWWINDOW"},
                                                                {WM_ACTIVATEAPP, "WM_ACTIVATEAPP"},
                                                                {WM_SETCURSOR, "WM_SETCURSOR"},
                                                                {WM_NEXTDLGCTL, "WM_NEXTDLGCTL"},
                                                                {WM_SETFONT, "WM_SETFONT"},
                                                                {WM_NCCREATE, "WM_NCCREATE"},
                                                                {WM_NCDESTROY, "WM_NCDESTROY"},
                                                                {WM_NCPAINT, "WM_NCPAINT"},
                                                                {WM_NCACTIVATE, "WM_NCACTIVATE"},
                                                                {WM_GETDLGCODE, "WM_GETDLGCODE"},
                                                                {WM_KEYDOWN, "WM_KEYDOWN"},
                                                                {WM_KEYUP, "WM_KEYUP"},
                                                                {WM_CHAR, "WM_CHAR"},
                                                                {WM_SYSKEYDOWN, "WM_SYSKEYDOWN"},
                                                                {WM_SYSKEYUP, "WM_SYSKEYUP"},
                                                                {WM_SYSCHAR, "WM_SYSCHAR"},
                                                                {WM_INITDIALOG, "WM_INITDIALOG"},
                                                                {WM_COMMAND, "WM_COMMAND"},
                                                                {WM_SYSCOMMAND, "WM_SYSCOMMAND"},
                                                                {WM_TIMER, "WM_TIMER"},
                                                                {WM_HSCROLL, "WM_HSCROLL"},
                                                                {WM_MOUSEMOVE, "WM_MOUSEMOVE"},
                                                                {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"},
                                                                {WM_LBUTTONUP, "WM_LBUTTONUP"},
                                                                {WM_LBUTTONDBLCLK, "WM_LBUTTONDBLCLK"},
                                                                {WM_RBUTTONDOWN, "WM_RBUTTONDOWN"},
                                                                {WM_RBUTTONUP, "WM_RBUTTONUP"},
                                                                {WM_RBUTTONDBLCLK, "WM_RBUTTONDBLCLK"},
                                                                {WM_MBUTTONDOWN, "WM_MBUTTONDOWN"},
                                                                {WM_MBUTTONUP, "WM_MBUTTONUP"},
                                                                {WM_MBUTTONDBLCLK, "WM_MBUTTONDBLCLK"},
                                                                {MM_MCINOTIFY, "MM_MCINOTIFY"},
                                                                {WM_CTLCOLOR, "WM_CTLCOLOR"},
                                                                {WM_MOUSEACTIVATE, "WM_MOUSEACTIVATE"},
                                                                {WM_NCHITTEST, "WM_NCHITTEST"}};
    auto it = names.find(msg);
    if (it != names.end()) return it->second;
    char buf[16];
    snprintf(buf, sizeof buf, "0x%04X", msg);
    return buf;
}

}  // namespace qms::win::user

// Gives one id per name for as long as the state lives: the first call for a name assigns it and
// later calls find it again. A null or empty name gets 0, which is also the answer when no id is
// left.
UINT RegisterWindowMessage(LPCSTR name) {
    if (!name || !*name) return 0;
    auto& s = state();
    std::string key = name;
    // The key is a copy folded to upper case, so "MyMsg" and "MYMSG" share one id, while the
    // caller's string stays untouched and is traced as it was given.
    cp932::upperInPlace(key.data());
    auto it = s.registeredMessages.find(key);
    UINT id;
    if (it != s.registeredMessages.end()) {
        id = it->second;
    } else {
        // The counter gets to 0 by wrapping past 0xFFFF and then stays there, since this test
        // comes before the increment. Names registered earlier are still found by the lookup
        // above.
        if (s.nextRegistered == 0) return 0;  // the range 0xC000-0xFFFF is used up
        id = s.nextRegistered++;
        s.registeredMessages.emplace(key, id);
    }
    ctx().trace().printf("win", "RegisterWindowMessage \"%s\" = 0x%04X", cp932::toUtf8(name).c_str(), id);
    return id;
}
