// Password protection: the stored form of the password (ConvertString), the
// check that lets a running saver end (fnGetPassword), the password-entry
// dialog, the invalid-password notice and the change-password dialog.
// Every buffer that held a typed password is cleared before it goes.
#include "scrnsave/password.h"

#include "res/qmsaver.h"
#include "saver/scapp_texts.h"
#include "scrnsave/skeleton.h"

// Scrambles a typed password and compares it with the scrambled text in the ini file; nothing here
// turns the stored text back. fnGetPassword runs the entry dialog when the protection flag is set,
// and a wrong entry brings up the notice and then a refusal. The change dialog checks the old
// password the same way and hands the scrambled new one to StorePassword. Typed and stored texts
// must go through the same conversion, so a change to ConvertString or Encrypt makes passwords
// already stored stop matching.
#define PWLEN 21                  // 20 bytes and the terminating zero
#define ENCRYPT_START_VALUE 0x6B  // mixed into the first position of each pass

char szName[40] = "QuellMoor Movie";

static BOOL bInvalidNoticeUp;
static BOOL bNoticeEnded;
static BOOL bHelpShown;

// Overwrites a password buffer; volatile so that the stores are not dropped.
static void ClearBuffer(LPSTR lpsz, INT nSize)
{
    volatile char* p = lpsz;
    INT i;

    for (i = 0; i < nSize; i++)
        p[i] = 0;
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

// Returns 1 when the saver may end: at once if the flag is 0 or missing, otherwise only if the
// entry dialog ended with TRUE. A dialog that could not be created gives -1, which counts as a
// refusal, as does a failed MakeProcInstance.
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
    nResult = DialogBox(hInst, MAKEINTRESOURCE(2001), hwnd, (DLGPROC)lpfnDlg);
    FreeProcInstance(lpfnDlg);
    return nResult == TRUE ? 1 : 0;
}

// Input method off while a password field has the focus, back on after.
static void PasswordFieldIme(LPARAM lParam, BOOL* pbImeWasOn)
{
    // The caller keeps the earlier state in a static, because the two notifications arrive as
    // separate messages; an input method that was off is left off.
    if (HIWORD(lParam) == EN_SETFOCUS)
        *pbImeWasOn = WINNLSEnableIME(0, FALSE);
    else if (HIWORD(lParam) == EN_KILLFOCUS && *pbImeWasOn)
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

// The entry dialog gives one try: IDOK ends it with TRUE on a match, and a mismatch shows the
// notice and falls through to the cancel path. It resists losing the activation or being switched
// away from, except while its own notice is up.
BOOL DLGGETPASSWORD(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    static BOOL bImeWasOn;
    char szTyped[PWLEN];
    char szStored[PWLEN];
    RECT rc;
    INT x, y;
    FARPROC lpfnNotice;

    switch (msg) {
    case WM_INITDIALOG:
        SendDlgItemMessage(hDlg, IDC_PWICON, STM_SETICON, LoadIcon(0, IDI_EXCLAMATION), 0);
        SetWindowText(hDlg, szName);
        GetWindowRect(hDlg, &rc);
        x = GetSystemMetrics(SM_CXSCREEN) / 2 - (rc.right - rc.left) / 2;
        y = GetSystemMetrics(SM_CYSCREEN) / 2 - (rc.bottom - rc.top) / 2;
        MoveWindow(hDlg, x, y, rc.right - rc.left, rc.bottom - rc.top, FALSE);
        PostMessage(GetDlgItem(hDlg, IDC_PW), EM_LIMITTEXT, PWLEN - 1, 0);
        ShowWindow(hDlg, SW_SHOWNORMAL);
        // Greys Close in this window's own copy of the system menu; the GetSystemMenu call with
        // TRUE on the cancel path drops that copy again.
        EnableMenuItem(GetSystemMenu(hDlg, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_DISABLED | MF_GRAYED);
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
            PasswordFieldIme(lParam, &bImeWasOn);
            return FALSE;

        case IDOK:
            GetDlgItemText(hDlg, IDC_PW, szTyped, sizeof(szTyped));
            GetPrivateProfileString(szScreenSaver, szPassword, "", szStored, sizeof(szStored), szIniFile);
            ConvertString(szTyped);
            if (SameConverted(szStored, szTyped)) {
                ClearBuffer(szTyped, sizeof(szTyped));
                ClearBuffer(szStored, sizeof(szStored));
                EndDialog(hDlg, TRUE);
                return TRUE;
            }
            ClearBuffer(szTyped, sizeof(szTyped));
            ClearBuffer(szStored, sizeof(szStored));
            // Must be set before the notice opens and cleared after it, since opening it
            // deactivates this dialog.
            bInvalidNoticeUp = 1;
            lpfnNotice = MakeProcInstance((FARPROC)DLGINVALIDPASSWORD, hMainInstance);
            if (lpfnNotice) {
                DialogBox(hMainInstance, MAKEINTRESOURCE(2002), hDlg, (DLGPROC)lpfnNotice);
                FreeProcInstance(lpfnNotice);
            }
            bInvalidNoticeUp = 0;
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

// With a password stored, the old one must be typed before the new fields open; without one, only
// the new fields are usable and OK waits for text. The static handles and the stored copy last
// from WM_INITDIALOG over the later messages, while typed texts live only in locals that are
// cleared after use.
BOOL DLGCHANGEPASSWORD(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    static BOOL bImeWasOn;
    static HWND hOldPW, hNewPW, hRetypePW, hOK, hOldLabel, hNewLabel, hRetypeLabel;
    static char szStoredCopy[PWLEN];
    char szOld[PWLEN];
    char szNew[PWLEN];
    char szRetype[PWLEN];
    BOOL bNotEmpty;

    // A registered message number is known only at run time and so cannot be a case label. The
    // test for 0 keeps message 0 from being taken for help when the registration failed.
    if (MyHelpMessage && msg == MyHelpMessage)
        goto help;

    switch (msg) {
    case WM_INITDIALOG:
        hOldPW = GetDlgItem(hDlg, IDC_OLDPW);
        hNewPW = GetDlgItem(hDlg, IDC_NEWPW);
        hRetypePW = GetDlgItem(hDlg, IDC_RETYPEPW);
        hOK = GetDlgItem(hDlg, IDOK);
        hOldLabel = GetDlgItem(hDlg, IDC_OLDPWLABEL);
        hNewLabel = GetDlgItem(hDlg, IDC_NEWPWLABEL);
        hRetypeLabel = GetDlgItem(hDlg, IDC_RETYPEPWLABEL);
        PostMessage(hOldPW, EM_LIMITTEXT, PWLEN - 1, 0);
        PostMessage(hNewPW, EM_LIMITTEXT, PWLEN - 1, 0);
        PostMessage(hRetypePW, EM_LIMITTEXT, PWLEN - 1, 0);
        GetPrivateProfileString(szScreenSaver, szPassword, "", szStoredCopy, sizeof(szStoredCopy), szIniFile);
        if (szStoredCopy[0]) {
            EnableWindow(hNewPW, FALSE);
            EnableWindow(hNewLabel, FALSE);
            EnableWindow(hRetypePW, FALSE);
            EnableWindow(hRetypeLabel, FALSE);
            SetFocus(hOldPW);
        } else {
            EnableWindow(hOldPW, FALSE);
            EnableWindow(hOldLabel, FALSE);
            SendMessage(hDlg, DM_SETDEFID, IDCANCEL, 0);
            EnableWindow(hOK, FALSE);
            SetFocus(hNewPW);
        }
        // FALSE because the focus was set here; TRUE would let the dialog manager move it.
        return FALSE;

    case WM_COMMAND:
        switch (wParam) {
        case IDC_OLDPW:
            PasswordFieldIme(lParam, &bImeWasOn);
            GetWindowText(hOldPW, szOld, sizeof(szOld));
            bNotEmpty = szOld[0] != 0;
            ClearBuffer(szOld, sizeof(szOld));
            EnableWindow(hNewPW, bNotEmpty);
            EnableWindow(hNewLabel, bNotEmpty);
            EnableWindow(hRetypePW, bNotEmpty);
            EnableWindow(hRetypeLabel, bNotEmpty);
            return FALSE;

        case IDC_NEWPW:
            PasswordFieldIme(lParam, &bImeWasOn);
            GetWindowText(hNewPW, szNew, sizeof(szNew));
            bNotEmpty = szNew[0] != 0;
            ClearBuffer(szNew, sizeof(szNew));
            // Over a stored password an empty new one is allowed: it is stored as an empty value,
            // which the next WM_INITDIALOG reads as no password.
            if (szStoredCopy[0]) {
                EnableWindow(hOK, TRUE);
            } else {
                SendMessage(hDlg, DM_SETDEFID, bNotEmpty ? IDOK : IDCANCEL, 0);
                EnableWindow(hOK, bNotEmpty);
            }
            return FALSE;

        case IDC_RETYPEPW:
            PasswordFieldIme(lParam, &bImeWasOn);
            return FALSE;

        case IDOK:
            GetWindowText(hOldPW, szOld, sizeof(szOld));
            ConvertString(szOld);
            GetWindowText(hNewPW, szNew, sizeof(szNew));
            GetWindowText(hRetypePW, szRetype, sizeof(szRetype));
            if (szStoredCopy[0] && !SameConverted(szOld, szStoredCopy)) {
                ClearBuffer(szOld, sizeof(szOld));
                ClearBuffer(szNew, sizeof(szNew));
                ClearBuffer(szRetype, sizeof(szRetype));
                MessageBox(hDlg, szBadOldPW, szChangePW, MB_OK | MB_ICONHAND);
                SetWindowText(hNewPW, "");
                SetWindowText(hRetypePW, "");
                // The change notification of this field comes back to IDC_OLDPW above and disables
                // the new fields until something is typed again.
                SetWindowText(hOldPW, "");
                SetFocus(hOldPW);
                return FALSE;
            }
            ClearBuffer(szOld, sizeof(szOld));
            // Letter case is ignored here because ConvertString drops it anyway: "abc" and "ABC"
            // would be stored alike.
            if (lstrcmpi(szNew, szRetype) != 0) {
                ClearBuffer(szNew, sizeof(szNew));
                ClearBuffer(szRetype, sizeof(szRetype));
                MessageBox(hDlg, szDifferentPW, szChangePW, MB_OK | MB_ICONHAND);
                SetWindowText(hNewPW, "");
                SetWindowText(hRetypePW, "");
                SetFocus(hNewPW);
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
            // EndDialog only marks the dialog as ended, so the lines after it still run. The
            // stored copy is static and would outlive the dialog if it were not cleared.
            EndDialog(hDlg, TRUE);
            ClearBuffer(szStoredCopy, sizeof(szStoredCopy));
            if (bHelpShown)
                WinHelp(hDlg, szHelpFile, HELP_QUIT, 0);
            return TRUE;

        case IDCANCEL:
            EndDialog(hDlg, FALSE);
            ClearBuffer(szStoredCopy, sizeof(szStoredCopy));
            if (bHelpShown)
                WinHelp(hDlg, szHelpFile, HELP_QUIT, 0);
            return FALSE;

        case IDC_PWHELP:
            goto help;
        }
        return FALSE;
    }
    return FALSE;

help:
    bHelpShown = WinHelp(hDlg, szHelpFile, HELP_CONTEXT, 9000);
    if (!bHelpShown)
        MessageBox(hDlg, szNoHelpMemory, szName, MB_OK);
    return FALSE;
}
