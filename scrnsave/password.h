// SPDX-License-Identifier: GPL-3.0-or-later
// Password protection: the scrambled stored form and the three dialogs.
#pragma once
#include "win/win16.h"

extern char szName[40];  // caption of the saver-time password dialogs

void ConvertString(LPSTR lpszText);
void Encrypt(LPSTR lpszText);
INT TwiddleBits(LPSTR lpByte, INT nValue);
BOOL StorePassword(LPCSTR lpszConverted);

BOOL DLGGETPASSWORD(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL DLGINVALIDPASSWORD(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL DLGCHANGEPASSWORD(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
