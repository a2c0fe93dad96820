// SPDX-License-Identifier: GPL-3.0-or-later
// The screen-saver library's own texts from the string table: the names of
// the settings file and its password keys, the password dialogs' notices,
// and the notice of a settings file that cannot be written.
#pragma once
#include "win/win16.h"

// Sizes include the zero.
extern char szIsPassword[22];    // IDS_ISPASSWORD "PWProtected"
extern char szIniFile[13];       // IDS_INIFILE "control.ini"
extern char szScreenSaver[22];   // IDS_SCREENSAVER "Screen Saver"
extern char szPassword[16];      // IDS_PASSWORD the password key
extern char szDifferentPW[255];  // IDS_DIFFERENTPW
extern char szChangePW[30];      // IDS_CHANGEPW
extern char szBadOldPW[255];     // IDS_BADOLDPW
extern char szHelpFile[13];      // IDS_HELPFILE "control.hlp"
extern char szNoHelpMemory[255]; // IDS_NOHELPMEMORY

// A text of the string table and the buffer it is loaded into.
typedef struct {
    UINT id;
    LPSTR lpszText;
    INT cbText;
} TEXTENTRY;

// Loads each text of a table into its buffer.
void LoadTexts(const TEXTENTRY* aTexts, UINT nTexts);

void InitTextsGlobals(void);
// Loads the texts above (the saver's GetIniEntries calls it with its own).
void LoadScreenSaverTexts(void);

// Says in a message box over the dialog that the settings file could not be
// written, and why (the reason of the failed write that came last).
void ShowWriteError(HWND hDlg, LPCSTR szCaption);
