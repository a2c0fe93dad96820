// WriteProfileInt: one integer setting back into the settings file; and the
// message box that says a write of the settings file failed.
#include "res/qmsaver.h"
#include "saver/scapp.h"

void WriteProfileInt(LPCSTR szSection, LPCSTR szKey, INT i)
{
    char szBuf[40];

    wsprintf(szBuf, "%u", i);
    WritePrivateProfileString(szSection, szKey, szBuf, szIniFile);
}

// Says in a message box over the dialog that the settings file could not be
// written, and why (the reason of the failed write that came last).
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
