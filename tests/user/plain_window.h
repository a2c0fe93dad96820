// SPDX-License-Identifier: GPL-3.0-or-later
// A hidden popup window whose procedure is DefWindowProc, for what the
// queue and the timers do with a window's messages.
#pragma once
#include "win/user/user.h"

namespace qms::test {

inline HWND plainWindow() {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "plain";
    RegisterClass(&wc);
    return CreateWindowEx(0, "plain", "", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
}

}  // namespace qms::test
