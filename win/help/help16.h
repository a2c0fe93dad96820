// SPDX-License-Identifier: GPL-3.0-or-later
// Windows Help: WinHelp shows a topic of a help file in the help window
// (helpwin.h), or closes it. WinHelp is USER's call in Windows, which starts
// the help engine; here the engine is this module, above USER.
//
// Left out: every command but HELP_CONTEXT and HELP_QUIT (HELP_INDEX,
// HELP_CONTENTS, HELP_KEY, HELP_PARTIALKEY, HELP_MULTIKEY, HELP_COMMAND,
// HELP_SETINDEX answer FALSE: the program asks for topics by context only),
// and the compiled help format: a help file's topics are pages of our own
// (topic.h), so there are no macros, browse sequences or keyword search.
#pragma once
#include "win/types16.h"

#define HELP_CONTEXT 0x0001
#define HELP_QUIT 0x0002

BOOL WinHelp(HWND hwnd, LPCSTR helpFile, UINT command, DWORD data);
