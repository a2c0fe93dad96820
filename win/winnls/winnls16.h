// SPDX-License-Identifier: GPL-3.0-or-later
// WINNLS: the input method for Japanese text, on or off for the whole
// program (the host's text input).
//
// Left out: WINNLSGetEnableStatus, SendIMEMessage and its IME_ requests,
// the conversion modes and the composition window's place: the host's input
// method composes, and the program only switches it off and back.
#pragma once
#include "win/types16.h"

BOOL WINNLSEnableIME(HWND hwnd, BOOL enable);
