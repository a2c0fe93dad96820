// SPDX-License-Identifier: GPL-3.0-or-later
// Windows Help: WinHelp shows a topic of a help file in the help window
// (helpwin.h), or closes it.
#pragma once
#include "win/types16.h"

#define HELP_CONTEXT 0x0001
#define HELP_QUIT 0x0002

BOOL WinHelp(HWND hwnd, LPCSTR helpFile, UINT command, DWORD data);
