// The texts of the string table that the password dialogs share with the
// movie saver, loaded by GetIniEntries (scapp_ini.cpp), and the notice of a
// control.ini that cannot be written (qmsaver_ini.cpp).
#pragma once
#include "win/win16.h"

// Sizes include the zero.
extern char szIsPassword[22];    // 1000 "PWProtected"
extern char szIniFile[13];       // 1001 "control.ini"
extern char szScreenSaver[22];   // 1002 "Screen Saver"
extern char szPassword[16];      // 1003 the password key
extern char szDifferentPW[255];  // 1004
extern char szChangePW[30];      // 1005
extern char szBadOldPW[255];     // 1006
extern char szHelpFile[13];      // 1009 "control.hlp"
extern char szNoHelpMemory[255]; // 1008

void ShowWriteError(HWND hDlg, LPCSTR szCaption);
