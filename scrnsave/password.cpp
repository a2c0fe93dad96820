// SPDX-License-Identifier: GPL-3.0-or-later
// Password protection: the stored form of the password (ConvertString), the
// check that lets a running saver end (fnGetPassword), the password-entry
// dialog, the invalid-password notice and the change-password dialog.
// Every buffer that held a typed password is cleared before it goes.
#include "scrnsave/password.h"

#include <cstring>

#include "res/qmsaver.h"
#include "scrnsave/skeleton.h"
#include "scrnsave/texts.h"

#define PWLEN 21                  // 20 bytes and the terminating zero
#define ENCRYPT_START_VALUE 0x6B  // mixed into the first position of each pass

#define SAVER_NAME "QuellMoor Movie"

char szName[40] = SAVER_NAME;

static BOOL bInvalidNoticeUp;
static BOOL bNoticeEnded;
static BOOL bHelpShown;
static BOOL bImeWasOn;          // the input method's state before a password field took the focus
static char szStoredPW[PWLEN];  // the stored password while the change-password dialog is open

// Overwrites a password buffer; volatile so that the stores are not dropped.
static void ClearBuffer(LPSTR lpsz, INT nSize)
{
    volatile char* p = lpsz;
    INT i;

    for (i = 0; i < nSize; i++)
        p[i] = 0;
}

void InitPasswordGlobals(void)
{
    std::memset(szName, 0, sizeof(szName));
    lstrcpy(szName, SAVER_NAME);
    bInvalidNoticeUp = FALSE;
    bNoticeEnded = FALSE;
    bHelpShown = FALSE;
    bImeWasOn = FALSE;
    ClearBuffer(szStoredPW, sizeof(szStoredPW));
}

// The bytes a scrambling step may write.
static BOOL IsPermitted(BYTE b)
{
    // Zero falls in this range, so no step can shorten the text: the scrambled form has the length
    // of the typed one.
    if (b <= 0x20)
        return FALSE;
    // These are =, [ and ], which have a meaning of their own in an ini file.
    if (b == 0x3D || b == 0x5B || b == 0x5D)
        return FALSE;
    if (b >= 0x7F && b <= 0x90)
        return FALSE;
    if (b >= 0x93 && b <= 0x9F)
        return FALSE;
    return TRUE;
}

// Stored and converted texts match only byte for byte. ConvertString has
// upper-cased the typed text already; ignoring letter case once more would
// let other passwords in (the stored form "Pz" of "as" against "pZ" of "a0").
static BOOL SameConverted(LPCSTR lpszA, LPCSTR lpszB)
{
    while (*lpszA && *lpszA == *lpszB) {
        lpszA++;
        lpszB++;
    }
    // Equal here means that both ended together, as two empty texts do; a text that is only the
    // beginning of the other fails.
    return *lpszA == *lpszB;
}

// XORs one byte with the low eight bits of nValue and keeps the result only if IsPermitted accepts
// it; otherwise the byte stays as it was and 0 comes back. Encrypt ignores the return value, so a
// refused step is simply skipped: 0x7A with 0x6B would give 0x11, and 0x7A stays.
INT TwiddleBits(LPSTR lpByte, INT nValue)
{
    BYTE t;

    t = (BYTE)((BYTE)*lpByte ^ (BYTE)nValue);
    if (!IsPermitted(t))
        return 0;
    *lpByte = (char)t;
    return 1;
}

// Works in place in two passes, first to last and then last to first. Each byte is mixed with the
// length, its position and the neighbour already rewritten in that pass; the byte a pass starts
// with takes the start value instead of the last two. "AS" becomes 28 78 (hex) after the first
// pass and 50 7A, "Pz", after the second.
void Encrypt(LPSTR lpszText)
{
    INT n;
    INT i;
    char b;

    n = lstrlen(lpszText);
    if (n == 0)
        return;

    for (i = 0; i < n; i++) {
        b = lpszText[i];
        TwiddleBits(&b, n);
        if (i == 0) {
            TwiddleBits(&b, ENCRYPT_START_VALUE);
        } else {
            TwiddleBits(&b, i);
            TwiddleBits(&b, (BYTE)lpszText[i - 1]);
        }
        lpszText[i] = b;
    }
    if (n < 2)
        return;

    for (i = n - 1; i >= 0; i--) {
        b = lpszText[i];
        TwiddleBits(&b, n);
        if (i == n - 1) {
            TwiddleBits(&b, ENCRYPT_START_VALUE);
        } else {
            TwiddleBits(&b, i);
            TwiddleBits(&b, (BYTE)lpszText[i + 1]);
        }
        lpszText[i] = b;
    }
}

// Upper-casing comes first, so that "abc" and "ABC" give one stored form. The caller's buffer is
// overwritten, and an empty text stays empty.
void ConvertString(LPSTR lpszText)
{
    AnsiUpper(lpszText);
    Encrypt(lpszText);
}

INT fnGetPassword(HWND hwnd)
{
    HINSTANCE hInst;
    FARPROC lpfnDlg;
    INT nResult;

    hInst = (HINSTANCE)GetWindowWord(hwnd, GWW_HINSTANCE);
    if (GetPrivateProfileInt(szAppName, szIsPassword, 0, szIniFile) == 0)
        return 1;

    lpfnDlg = MakeProcInstance((FARPROC)DLGGETPASSWORD, hInst);
    if (!lpfnDlg)
        return 0;
    nResult = DialogBox(hInst, MAKEINTRESOURCE(IDD_GETPASSWORD), hwnd, (DLGPROC)lpfnDlg);
    FreeProcInstance(lpfnDlg);
    return nResult == TRUE ? 1 : 0;
}

// Input method off while a password field has the focus, back on after.
static void PasswordFieldIme(LPARAM lParam)
{
    if (HIWORD(lParam) == EN_SETFOCUS)
        bImeWasOn = WINNLSEnableIME(0, FALSE);
    else if (HIWORD(lParam) == EN_KILLFOCUS && bImeWasOn)
        WINNLSEnableIME(0, TRUE);
}

// Stores the scrambled password; FALSE when it could not be written (the
// stored one is then unchanged). The reader of profile files takes one pair
// of matching quotes off a value, so a scrambled text that begins and ends
// with the same quote is written inside one more pair, and reads back whole.
BOOL StorePassword(LPCSTR lpszConverted)
{
    // Room for 20 bytes, two quotes and the zero: 23.
    char szValue[PWLEN + 2];
    INT n = lstrlen(lpszConverted);
    BOOL bStored;

    if (n >= 2 && (lpszConverted[0] == '"' || lpszConverted[0] == '\'') && lpszConverted[n - 1] == lpszConverted[0]) {
        wsprintf(szValue, "\"%s\"", lpszConverted);
        bStored = WritePrivateProfileString(szScreenSaver, szPassword, szValue, szIniFile);
        ClearBuffer(szValue, sizeof(szValue));
        return bStored;
    }
    return WritePrivateProfileString(szScreenSaver, szPassword, lpszConverted, szIniFile);
}

// The password-entry dialog: centred on the screen, the field limited to a
// password's length, no Close in its system menu.
static void GetPWInit(HWND hDlg)
{
    RECT rc;
    INT x, y;

    SendDlgItemMessage(hDlg, IDC_PWICON, STM_SETICON, LoadIcon(0, IDI_EXCLAMATION), 0);
    SetWindowText(hDlg, szName);
    GetWindowRect(hDlg, &rc);
    x = GetSystemMetrics(SM_CXSCREEN) / 2 - (rc.right - rc.left) / 2;
    y = GetSystemMetrics(SM_CYSCREEN) / 2 - (rc.bottom - rc.top) / 2;
    MoveWindow(hDlg, x, y, rc.right - rc.left, rc.bottom - rc.top, FALSE);
    PostMessage(GetDlgItem(hDlg, IDC_PW), EM_LIMITTEXT, PWLEN - 1, 0);
    ShowWindow(hDlg, SW_SHOWNORMAL);
    EnableMenuItem(GetSystemMenu(hDlg, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_DISABLED | MF_GRAYED);
}

// Nonzero when the typed password is the stored one.
static BOOL TypedPasswordRight(HWND hDlg)
{
    char szTyped[PWLEN];
    char szStored[PWLEN];
    BOOL bRight;

    GetDlgItemText(hDlg, IDC_PW, szTyped, sizeof(szTyped));
    GetPrivateProfileString(szScreenSaver, szPassword, "", szStored, sizeof(szStored), szIniFile);
    ConvertString(szTyped);
    bRight = SameConverted(szStored, szTyped);
    ClearBuffer(szTyped, sizeof(szTyped));
    ClearBuffer(szStored, sizeof(szStored));
    return bRight;
}

// The invalid-password notice over the password-entry dialog.
static void ShowInvalidNotice(HWND hDlg)
{
    FARPROC lpfnNotice;

    bInvalidNoticeUp = 1;
    lpfnNotice = MakeProcInstance((FARPROC)DLGINVALIDPASSWORD, hMainInstance);
    if (lpfnNotice) {
        DialogBox(hMainInstance, MAKEINTRESOURCE(IDD_INVALIDPASSWORD), hDlg, (DLGPROC)lpfnNotice);
        FreeProcInstance(lpfnNotice);
    }
    bInvalidNoticeUp = 0;
}

BOOL DLGGETPASSWORD(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        GetPWInit(hDlg);
        return TRUE;

    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
    case WM_NCACTIVATE:
        if (wParam == 0 && !bInvalidNoticeUp)
            return TRUE;
        return FALSE;

    case WM_COMMAND:
        switch (wParam) {
        case IDC_PW:
            PasswordFieldIme(lParam);
            return FALSE;

        case IDOK:
            if (TypedPasswordRight(hDlg)) {
                EndDialog(hDlg, TRUE);
                return TRUE;
            }
            ShowInvalidNotice(hDlg);
            [[fallthrough]];

        case IDCANCEL:
            GetSystemMenu(hDlg, TRUE);
            EndDialog(hDlg, FALSE);
            return FALSE;
        }
        return FALSE;

    case WM_SYSCOMMAND:
        switch (wParam) {
        case SC_NEXTWINDOW:
        case SC_PREVWINDOW:
            if (!bInvalidNoticeUp)
                return (BOOL)hDlg;
            return FALSE;
        case SC_CLOSE:
        case SC_TASKLIST:
        case SC_HOTKEY:
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

// Any command closes the notice, whichever button or key sent it; the entry dialog ignores the
// result and ends with FALSE.
BOOL DLGINVALIDPASSWORD(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        bNoticeEnded = 0;
        SendDlgItemMessage(hDlg, IDC_PWICON, STM_SETICON, LoadIcon(0, IDI_HAND), 0);
        ShowWindow(hDlg, SW_SHOWNORMAL);
        SetWindowText(hDlg, szName);
        return TRUE;

    case WM_NCACTIVATE:
        if (wParam == 0 && !bNoticeEnded)
            return TRUE;
        return FALSE;

    case WM_COMMAND:
        // Set before EndDialog, since the deactivation that follows would otherwise be refused at
        // WM_NCACTIVATE.
        bNoticeEnded = 1;
        EndDialog(hDlg, TRUE);
        return TRUE;

    case WM_SYSCOMMAND:
        switch (wParam) {
        case SC_NEXTWINDOW:
        case SC_PREVWINDOW:
            return (BOOL)hDlg;
        case SC_TASKLIST:
        case SC_HOTKEY:
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

// The fields for the new password, and their labels, enabled or not.
static void EnableNewPWFields(HWND hDlg, BOOL bEnable)
{
    EnableWindow(GetDlgItem(hDlg, IDC_NEWPW), bEnable);
    EnableWindow(GetDlgItem(hDlg, IDC_NEWPWLABEL), bEnable);
    EnableWindow(GetDlgItem(hDlg, IDC_RETYPEPW), bEnable);
    EnableWindow(GetDlgItem(hDlg, IDC_RETYPEPWLABEL), bEnable);
}

// Nonzero when the field holds any text; the copy read is cleared.
static BOOL FieldHasText(HWND hDlg, INT nId)
{
    char szField[PWLEN];
    BOOL bNotEmpty;

    GetWindowText(GetDlgItem(hDlg, nId), szField, sizeof(szField));
    bNotEmpty = szField[0] != 0;
    ClearBuffer(szField, sizeof(szField));
    return bNotEmpty;
}

// With a password stored, the old one comes first and the new fields wait
// for it; with none, the new one is typed at once and OK waits for it.
static void ChangePWInit(HWND hDlg)
{
    HWND hOldPW = GetDlgItem(hDlg, IDC_OLDPW);
    HWND hNewPW = GetDlgItem(hDlg, IDC_NEWPW);

    PostMessage(hOldPW, EM_LIMITTEXT, PWLEN - 1, 0);
    PostMessage(hNewPW, EM_LIMITTEXT, PWLEN - 1, 0);
    PostMessage(GetDlgItem(hDlg, IDC_RETYPEPW), EM_LIMITTEXT, PWLEN - 1, 0);
    GetPrivateProfileString(szScreenSaver, szPassword, "", szStoredPW, sizeof(szStoredPW), szIniFile);
    if (szStoredPW[0]) {
        EnableNewPWFields(hDlg, FALSE);
        SetFocus(hOldPW);
    } else {
        EnableWindow(hOldPW, FALSE);
        EnableWindow(GetDlgItem(hDlg, IDC_OLDPWLABEL), FALSE);
        SendMessage(hDlg, DM_SETDEFID, IDCANCEL, 0);
        EnableWindow(GetDlgItem(hDlg, IDOK), FALSE);
        SetFocus(hNewPW);
    }
}

// A change in the old-password field: the new fields follow whether it holds text.
static void ChangePWOldEdited(HWND hDlg, LPARAM lParam)
{
    PasswordFieldIme(lParam);
    EnableNewPWFields(hDlg, FieldHasText(hDlg, IDC_OLDPW));
}

// A change in the new-password field: with no password stored, OK and the
// default button follow whether it holds text.
static void ChangePWNewEdited(HWND hDlg, LPARAM lParam)
{
    BOOL bNotEmpty;

    PasswordFieldIme(lParam);
    bNotEmpty = FieldHasText(hDlg, IDC_NEWPW);
    if (szStoredPW[0]) {
        EnableWindow(GetDlgItem(hDlg, IDOK), TRUE);
    } else {
        SendMessage(hDlg, DM_SETDEFID, bNotEmpty ? IDOK : IDCANCEL, 0);
        EnableWindow(GetDlgItem(hDlg, IDOK), bNotEmpty);
    }
}

// Says what was wrong, empties the fields named and puts the focus in the first.
static void ChangePWRetry(HWND hDlg, LPCSTR lpszText, BOOL bOldToo)
{
    MessageBox(hDlg, lpszText, szChangePW, MB_OK | MB_ICONHAND);
    SetWindowText(GetDlgItem(hDlg, IDC_NEWPW), "");
    SetWindowText(GetDlgItem(hDlg, IDC_RETYPEPW), "");
    if (bOldToo)
        SetWindowText(GetDlgItem(hDlg, IDC_OLDPW), "");
    SetFocus(GetDlgItem(hDlg, bOldToo ? IDC_OLDPW : IDC_NEWPW));
}

// Ends the dialog and the help it opened; the stored copy goes.
static void ChangePWEnd(HWND hDlg, BOOL bResult)
{
    EndDialog(hDlg, bResult);
    ClearBuffer(szStoredPW, sizeof(szStoredPW));
    if (bHelpShown)
        WinHelp(hDlg, szHelpFile, HELP_QUIT, 0);
}

// OK: the old password checked, the new one and its retyping compared, the
// new one stored; the dialog stays open on any failure. TRUE when it ended.
static BOOL ChangePWOK(HWND hDlg)
{
    char szOld[PWLEN];
    char szNew[PWLEN];
    char szRetype[PWLEN];

    GetWindowText(GetDlgItem(hDlg, IDC_OLDPW), szOld, sizeof(szOld));
    ConvertString(szOld);
    GetWindowText(GetDlgItem(hDlg, IDC_NEWPW), szNew, sizeof(szNew));
    GetWindowText(GetDlgItem(hDlg, IDC_RETYPEPW), szRetype, sizeof(szRetype));
    if (szStoredPW[0] && !SameConverted(szOld, szStoredPW)) {
        ClearBuffer(szOld, sizeof(szOld));
        ClearBuffer(szNew, sizeof(szNew));
        ClearBuffer(szRetype, sizeof(szRetype));
        ChangePWRetry(hDlg, szBadOldPW, TRUE);
        return FALSE;
    }
    ClearBuffer(szOld, sizeof(szOld));
    if (lstrcmpi(szNew, szRetype) != 0) {
        ClearBuffer(szNew, sizeof(szNew));
        ClearBuffer(szRetype, sizeof(szRetype));
        ChangePWRetry(hDlg, szDifferentPW, FALSE);
        return FALSE;
    }
    ClearBuffer(szRetype, sizeof(szRetype));
    ConvertString(szNew);
    if (!StorePassword(szNew)) {
        // The old password stays stored: say so and stay open.
        ClearBuffer(szNew, sizeof(szNew));
        ShowWriteError(hDlg, szChangePW);
        return FALSE;
    }
    ClearBuffer(szNew, sizeof(szNew));
    ChangePWEnd(hDlg, TRUE);
    return TRUE;
}

// Help, from its button or from F1 (the library's help message).
static void ChangePWHelp(HWND hDlg)
{
    bHelpShown = WinHelp(hDlg, szHelpFile, HELP_CONTEXT, IDH_CHANGEPASSWORD);
    if (!bHelpShown)
        MessageBox(hDlg, szNoHelpMemory, szName, MB_OK);
}

BOOL DLGCHANGEPASSWORD(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (MyHelpMessage && msg == MyHelpMessage) {
        ChangePWHelp(hDlg);
        return FALSE;
    }

    switch (msg) {
    case WM_INITDIALOG:
        ChangePWInit(hDlg);
        return FALSE;

    case WM_COMMAND:
        switch (wParam) {
        case IDC_OLDPW:
            ChangePWOldEdited(hDlg, lParam);
            return FALSE;
        case IDC_NEWPW:
            ChangePWNewEdited(hDlg, lParam);
            return FALSE;
        case IDC_RETYPEPW:
            PasswordFieldIme(lParam);
            return FALSE;
        case IDOK:
            return ChangePWOK(hDlg);
        case IDCANCEL:
            ChangePWEnd(hDlg, FALSE);
            return FALSE;
        case IDC_PWHELP:
            ChangePWHelp(hDlg);
            return FALSE;
        }
        return FALSE;
    }
    return FALSE;
}
