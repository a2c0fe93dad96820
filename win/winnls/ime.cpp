// SPDX-License-Identifier: GPL-3.0-or-later
// The input method is the host's text input: on or off for the whole program.
#include "win/context.h"
#include "win/winnls/winnls16.h"

BOOL WINNLSEnableIME(HWND hwnd, BOOL enable) {
    auto& c = qms::win::ctx();
    BOOL was = c.host().textInputOn() ? TRUE : FALSE;
    c.host().setTextInput(enable != 0);
    c.trace().printf("ime", "WINNLSEnableIME 0x%04X %s (was %s)", hwnd, enable ? "on" : "off", was ? "on" : "off");
    return was;
}
