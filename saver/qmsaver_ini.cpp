// WriteProfileInt: one integer setting back into the settings file; and the
// message box that says a write of the settings file failed.
#include "saver/scapp.h"

/* 設定ファイル %s に書き込めませんでした。\n\n理由: %s\n\n変更は保存されていません。 (could not write the settings file %s; reason: %s; the change has not been saved) */
static const char szWriteFailed[] = "\x90\xDD\x92\xE8\x83\x74\x83\x40\x83\x43\x83\x8B\x20\x25\x73\x20\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD\x81\x42\x0A\x0A\x97\x9D\x97\x52\x3A\x20\x25\x73\x0A\x0A\x95\xCF\x8D\x58\x82\xCD\x95\xDB\x91\xB6\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1\x81\x42";
/* 書き込みが許可されていません。 (writing is not permitted) */
static const char szNotPermitted[] = "\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x82\xAA\x8B\x96\x89\xC2\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1\x81\x42";
/* ディスクに空きがありません。 (the disk is full) */
static const char szDiskFull[] = "\x83\x66\x83\x42\x83\x58\x83\x4E\x82\xC9\x8B\xF3\x82\xAB\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x42";
/* ファイルではなくフォルダーです。 (it is a folder, not a file) */
static const char szIsFolder[] = "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xC5\x82\xCD\x82\xC8\x82\xAD\x83\x74\x83\x48\x83\x8B\x83\x5F\x81\x5B\x82\xC5\x82\xB7\x81\x42";
/* ファイルをロックできません。 (the file cannot be locked) */
static const char szNotLocked[] = "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x8D\x83\x62\x83\x4E\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x81\x42";
/* フォルダーが見つかりません。 (the folder is not there) */
static const char szNoFolder[] = "\x83\x74\x83\x48\x83\x8B\x83\x5F\x81\x5B\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x42";
/* 書き込み中にエラーが発生しました。 (an error occurred while writing) */
static const char szWriteError[] = "\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x92\x86\x82\xC9\x83\x47\x83\x89\x81\x5B\x82\xAA\x94\xAD\x90\xB6\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81\x42";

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
    LPCSTR lpszReason;

    switch (GetLastError()) {
    case ERROR_ACCESS_DENIED:
        lpszReason = szNotPermitted;
        break;
    case ERROR_DISK_FULL:
        lpszReason = szDiskFull;
        break;
    case ERROR_DIRECTORY:
        lpszReason = szIsFolder;
        break;
    case ERROR_LOCK_VIOLATION:
        lpszReason = szNotLocked;
        break;
    case ERROR_PATH_NOT_FOUND:
        lpszReason = szNoFolder;
        break;
    default:
        lpszReason = szWriteError;
        break;
    }
    wsprintf(szText, szWriteFailed, (LPCSTR)szIniFile, lpszReason);
    MessageBox(hDlg, szText, szCaption, MB_OK | MB_ICONHAND);
}
