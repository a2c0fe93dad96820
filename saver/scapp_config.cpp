// SPDX-License-Identifier: GPL-3.0-or-later
// The configure dialog: playback order, placement, volume and password
// protection, read from "control.ini" when it opens and written back on OK.
#include "res/qmsaver.h"
#include "saver/scapp.h"
#include "scrnsave/password.h"

static HWND hSetPassword;
static HWND hIDOK;

void InitConfigGlobals(void)
{
    hSetPassword = 0;
    hIDOK = 0;
}

// Adds the list item of string `idText` (the program's fixed texts are
// strings of the interface language).
static void AddListItem(HWND hDlg, INT nId, UINT idText)
{
    char szItem[40];

    LoadString(hMainInstance, idText, szItem, sizeof(szItem));
    SendDlgItemMessage(hDlg, nId, CB_ADDSTRING, 0, PtrToLParam(szItem));
}

// The list's selection as a setting; a list without a selection keeps the setting.
static void ReadListSelection(HWND hDlg, INT nId, UINT* pSetting)
{
    LONG lSel;

    lSel = SendDlgItemMessage(hDlg, nId, CB_GETCURSEL, 0, 0);
    if (lSel != CB_ERR)
        *pSetting = (UINT)lSel;
}

// The volume bar shows every volume above MAXVOLUME at its right end, where
// the saver plays it; the bar's position is signed, so 32768 and above would go left.
static void ShowVolume(HWND hBar)
{
    SetScrollPos(hBar, SB_CTL, volume > MAXVOLUME ? MAXVOLUME : volume, TRUE);
}

// The controls show the settings of the file.
static void ConfigInit(HWND hDlg)
{
    GetIniEntries();
    GetIniSettings();

    AddListItem(hDlg, IDC_ORDER, IDS_INORDER);
    AddListItem(hDlg, IDC_ORDER, IDS_RANDOM);
    SendDlgItemMessage(hDlg, IDC_ORDER, CB_SETCURSEL, seq, 0);

    AddListItem(hDlg, IDC_PLACEMENT, IDS_CENTRE);
    AddListItem(hDlg, IDC_PLACEMENT, IDS_QUARTER);
    AddListItem(hDlg, IDC_PLACEMENT, IDS_DOUBLE);
    AddListItem(hDlg, IDC_PLACEMENT, IDS_WHOLESCREEN);
    SendDlgItemMessage(hDlg, IDC_PLACEMENT, CB_SETCURSEL, loc, 0);

    SendDlgItemMessage(hDlg, IDC_PWPROTECT, BM_SETCHECK, password, 0);
    /* The flag follows the box from here on: any stored value other than
       0 shows ticked and counts as 1, so that a click clears it. */
    password = IsDlgButtonChecked(hDlg, IDC_PWPROTECT);

    hSetPassword = GetDlgItem(hDlg, IDC_SETPASSWORD);
    EnableWindow(hSetPassword, password != 0);

    hIDOK = GetDlgItem(hDlg, IDOK);

    SetScrollRange(GetDlgItem(hDlg, IDC_VOLUME), SB_CTL, 0, MAXVOLUME, TRUE);
    ShowVolume(GetDlgItem(hDlg, IDC_VOLUME));
}

// OK: the five settings reach the file together or not at all; a failure
// is told and the dialog stays open.
static void ConfigOK(HWND hDlg)
{
    char szCaption[80];

    password = IsDlgButtonChecked(hDlg, IDC_PWPROTECT);
    BeginProfileWrites(szIniFile);
    WriteProfileInt(szAppName, szSeq, seq);
    WriteProfileInt(szAppName, szLoc, loc);
    WriteProfileInt(szAppName, szVolume, volume);
    WriteProfileInt(szAppName, szMovieNo, MovieNo);
    WriteProfileInt(szAppName, szIsPassword, password);
    if (!EndProfileWrites(szIniFile)) {
        GetWindowText(hDlg, szCaption, sizeof(szCaption));
        ShowWriteError(hDlg, szCaption);
        return;
    }
    EndDialog(hDlg, TRUE);
}

// The protection box clicked: the flag turns over and the password button follows.
static void ConfigProtectClicked(HWND hDlg)
{
    password ^= 1;
    CheckDlgButton(hDlg, IDC_PWPROTECT, password);
    EnableWindow(hSetPassword, password != 0);
}

// The change-password dialog over this one; OK has the focus after it.
static void ConfigSetPassword(HWND hDlg)
{
    FARPROC lpfnChange;

    lpfnChange = MakeProcInstance((FARPROC)DLGCHANGEPASSWORD, hMainInstance);
    if (!lpfnChange)
        return;
    DialogBox(hMainInstance, MAKEINTRESOURCE(IDD_CHANGEPASSWORD), hDlg, (DLGPROC)lpfnChange);
    FreeProcInstance(lpfnChange);
    SendMessage(hDlg, WM_NEXTDLGCTL, hIDOK, TRUE);
}

// The volume bar moved: a step or a page is one level, the thumb sets it.
static void ConfigVolumeScrolled(WPARAM wp, LPARAM lp)
{
    switch (wp) {
    case SB_LINEUP:
    case SB_PAGEUP:
        if (volume > 0)
            volume--;
        break;
    case SB_LINEDOWN:
    case SB_PAGEDOWN:
        if (volume < MAXVOLUME)
            volume++;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        volume = LOWORD(lp);
        break;
    }
    ShowVolume((HWND)HIWORD(lp));
}

BOOL ScreenSaverConfigureDialog(HWND hDlg, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG:
        ConfigInit(hDlg);
        return TRUE;

    case WM_COMMAND:
        switch (wp) {
        case IDOK:
            ConfigOK(hDlg);
            return TRUE;
        case IDCANCEL:
            EndDialog(hDlg, FALSE);
            return TRUE;
        case IDC_PWPROTECT:
            ConfigProtectClicked(hDlg);
            return FALSE;
        case IDC_SETPASSWORD:
            ConfigSetPassword(hDlg);
            return FALSE;
        case IDC_PLACEMENT:
            ReadListSelection(hDlg, IDC_PLACEMENT, &loc);
            return FALSE;
        case IDC_ORDER:
            ReadListSelection(hDlg, IDC_ORDER, &seq);
            return FALSE;
        }
        return FALSE;

    case WM_HSCROLL:
        ConfigVolumeScrolled(wp, lp);
        return FALSE;
    }
    return FALSE;
}
