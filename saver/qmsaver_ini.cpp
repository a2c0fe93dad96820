// SPDX-License-Identifier: GPL-3.0-or-later
// WriteProfileInt: one integer setting back into the settings file.
#include "saver/scapp.h"

void WriteProfileInt(LPCSTR szSection, LPCSTR szKey, INT i)
{
    char szBuf[40];

    wsprintf(szBuf, "%u", i);
    WritePrivateProfileString(szSection, szKey, szBuf, szIniFile);
}
