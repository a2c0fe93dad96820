// SPDX-License-Identifier: GPL-3.0-or-later
// The screen-saver library's texts: loaded from the string table, and the
// message box of a settings file that cannot be written.
#include "scrnsave/texts.h"

#include <cstring>

#include "res/qmsaver.h"
#include "scrnsave/skeleton.h"

char szIsPassword[22];
char szIniFile[13];
char szScreenSaver[22];
char szPassword[16];
char szDifferentPW[255];
char szChangePW[30];
char szBadOldPW[255];
char szHelpFile[13];
char szNoHelpMemory[255];

static const TEXTENTRY aTexts[] = {
    {IDS_ISPASSWORD, szIsPassword, sizeof(szIsPassword)},
    {IDS_INIFILE, szIniFile, sizeof(szIniFile)},
    {IDS_SCREENSAVER, szScreenSaver, sizeof(szScreenSaver)},
    {IDS_PASSWORD, szPassword, sizeof(szPassword)},
    {IDS_DIFFERENTPW, szDifferentPW, sizeof(szDifferentPW)},
    {IDS_CHANGEPW, szChangePW, sizeof(szChangePW)},
    {IDS_BADOLDPW, szBadOldPW, sizeof(szBadOldPW)},
    {IDS_HELPFILE, szHelpFile, sizeof(szHelpFile)},
    {IDS_NOHELPMEMORY, szNoHelpMemory, sizeof(szNoHelpMemory)},
};

void InitTextsGlobals(void)
{
    UINT i;

    for (i = 0; i < sizeof(aTexts) / sizeof(aTexts[0]); i++)
        std::memset(aTexts[i].lpszText, 0, aTexts[i].cbText);
}

void LoadTexts(const TEXTENTRY* aTable, UINT nTexts)
{
    UINT i;

    for (i = 0; i < nTexts; i++)
        LoadString(hMainInstance, aTable[i].id, aTable[i].lpszText, aTable[i].cbText);
}

void LoadScreenSaverTexts(void)
{
    LoadTexts(aTexts, sizeof(aTexts) / sizeof(aTexts[0]));
}

void ShowWriteError(HWND hDlg, LPCSTR szCaption)
{
    char szText[512];
    char szFormat[256];
    char szReason[128];
    UINT idReason;

    switch (GetLastError()) {
    case ERROR_ACCESS_DENIED:
        idReason = IDS_NOTPERMITTED;
        break;
    case ERROR_DISK_FULL:
        idReason = IDS_DISKFULL;
        break;
    case ERROR_DIRECTORY:
        idReason = IDS_ISFOLDER;
        break;
    case ERROR_LOCK_VIOLATION:
        idReason = IDS_NOTLOCKED;
        break;
    case ERROR_PATH_NOT_FOUND:
        idReason = IDS_NOFOLDER;
        break;
    default:
        idReason = IDS_WRITEERROR;
        break;
    }
    LoadString(hMainInstance, IDS_WRITEFAILED, szFormat, sizeof(szFormat));
    LoadString(hMainInstance, idReason, szReason, sizeof(szReason));
    wsprintf(szText, szFormat, (LPCSTR)szIniFile, (LPCSTR)szReason);
    MessageBox(hDlg, szText, szCaption, MB_OK | MB_ICONHAND);
}
