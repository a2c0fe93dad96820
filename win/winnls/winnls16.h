// SPDX-License-Identifier: GPL-3.0-or-later
// WINNLS: the input method for Japanese text, on or off for the whole
// program (the host's text input).
#pragma once
#include "win/types16.h"

BOOL WINNLSEnableIME(HWND hwnd, BOOL enable);
