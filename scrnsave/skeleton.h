// SPDX-License-Identifier: GPL-3.0-or-later
// The screen-saver library: the program's entry, the saver window's default
// behaviour, the F1 hook, and the globals the movie saver shares with it.
#pragma once
#include "win/win16.h"

extern HINSTANCE hMainInstance;
extern HWND hMainWindow;
extern char szAppName[40];
extern UINT MyHelpMessage;
extern FARPROC fpMessageFilter;
extern FARPROC fnNextMsgFilterHookFunc;

// Sets every global of the program, the library's and the movie saver's, to
// what a fresh run starts with; WINMAIN calls it first.
void InitApplicationGlobals(void);
INT WINMAIN(HINSTANCE hInst, HINSTANCE hPrevInst, LPSTR lpCmdLine, INT nCmdShow);
// Nonzero for the command lines that run the saver ("/s", "-s", "s").
BOOL IsSaverCommandLine(LPCSTR lpCmdLine);
BOOL AppInit(HINSTANCE hInst, HINSTANCE hPrevInst, INT nCmdShow, LPSTR lpCmdLine);
INT DoConfigureDialog(HINSTANCE hInst, BOOL fOwner);
LRESULT DEFSCREENSAVERPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT HELPMESSAGEFILTERHOOKFUNCTION(INT nCode, WPARAM wParam, LPARAM lParam);

// Supplied by the movie saver.
void InitSaverGlobals(void);
LRESULT ScreenSaverProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL ScreenSaverConfigureDialog(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL RegisterDialogClasses(HINSTANCE hInst);

// Supplied by the password part of the library: nonzero when the saver may end.
INT fnGetPassword(HWND hwnd);
void InitPasswordGlobals(void);
